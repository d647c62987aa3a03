// D3D9_Repeat: the frame repeat. A frame at rest draws the picture of the frame before it, draw
// for draw; on the software renderer each costs the same pixels again. From a whole clear of a
// colour target on (the start of a frame's picture), the clears and draws into that target are
// recorded, with their states and a copy of their vertices, instead of being made. The pass ends
// when something is going to read the target's pixels (a copy, a lock, a draw sampling it, the
// present) or to write what a recorded draw reads (a draw or clear into another target, a copy,
// an upload), or when a draw cannot be recorded. If its work, byte for byte (states, vertices,
// and the ids and write stamps of every texture read), is that of the last pass into the same
// target, and nothing has written the target or its depth surface since, the target holds the
// picture already and the pass is left out; else it is made in order.
#include "d3d9/D3D9_Internal.h"

#include <algorithm>
#include <cstring>

namespace host::d3d9 {

namespace {
using State = Device9::State;
State& S(Device9* d) { return DeviceAccess::S(d); }

uint64_t g_lastId = 0;

template <class T> void Put(std::vector<uint8_t>& key, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    key.insert(key.end(), bytes, bytes + sizeof value);
}
void PutBytes(std::vector<uint8_t>& key, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    key.insert(key.end(), bytes, bytes + size);
}

// What identifies an object's pixels: the object, and its stamp (0 and 0 for none).
void PutPixels(std::vector<uint8_t>& key, const Resource* r) {
    Put(key, r ? r->owner_->id_ : uint64_t(0));
    Put(key, r ? r->owner_->written_ : uint64_t(0));
}

void PutClear(std::vector<uint8_t>& key, const RepeatCommand& c) {
    Put(key, uint8_t(0));
    Put(key, uint32_t(c.rects.size()));
    if (!c.rects.empty()) PutBytes(key, c.rects.data(), c.rects.size() * sizeof(Rect));
    Put(key, c.flags);
    Put(key, c.colour);
    Put(key, c.z);
    Put(key, c.stencil);
    Put(key, c.vp);
}

// The layout field by field (the record has padding).
void PutLayout(std::vector<uint8_t>& key, const VertexLayout& l) {
    Put(key, l.count);
    Put(key, l.stride);
    for (uint8_t i = 0; i < l.count; ++i) {
        const VertexAttribute& a = l.attribs[i];
        Put(key, a.location);
        Put(key, a.size);
        Put(key, a.offset);
        Put(key, a.glType);
        Put(key, uint8_t(a.normalized));
    }
}

void PutDraw(std::vector<uint8_t>& key, const RepeatCommand& c) {
    const RepeatDrawState& d = *c.state;
    Put(key, uint8_t(1));
    Put(key, c.type);
    Put(key, c.primitives);
    Put(key, c.stride);
    Put(key, uint64_t(c.vertices.size()));
    PutBytes(key, c.vertices.data(), c.vertices.size());
    PutBytes(key, d.rs, sizeof d.rs);
    PutBytes(key, d.samp, sizeof d.samp);
    PutBytes(key, d.tss, sizeof d.tss);
    Put(key, d.world);
    Put(key, d.view);
    Put(key, d.proj);
    Put(key, d.vp);
    PutBytes(key, d.lights, sizeof d.lights);
    for (DWORD i = 0; i < MaxLights; ++i) Put(key, uint8_t(d.lightDefined[i] | d.lightEnabled[i] << 1));
    Put(key, d.material);
    for (const Texture9* t : d.textures) PutPixels(key, t);
    PutLayout(key, d.layout);
}

const VertexLayout* Layout(const State& s) {
    const VertexLayout* l = s.decl ? &s.decl->layout_ : (s.fvf ? &s.fvfLayout : nullptr);
    return (l && (l->enabledMask & 1)) ? l : nullptr;
}

// Whether a clear covers the whole of the one bound colour target, and its depth surface whole
// too when it clears depth: nothing of what the target held before shows through it.
bool ClearsWholeTarget(const State& s, DWORD count, DWORD flags) {
    const Surface9* rt = s.rt[0];
    if (!rt || rt == s.backBuffer || !(flags & D3DCLEAR_TARGET) || count != 0) return false;
    for (int i = 1; i < 4; ++i)
        if (s.rt[i]) return false;
    const Viewport& v = s.vp;
    if (v.X != 0 || v.Y != 0 || v.Width < rt->desc_.Width || v.Height < rt->desc_.Height) return false;
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        return s.depth && s.depth->desc_.Width == rt->desc_.Width && s.depth->desc_.Height == rt->desc_.Height;
    return true;
}

bool TargetsArePass(const State& s) {
    const RepeatPass& p = s.repeat;
    if (s.rt[0] != p.target || s.depth != p.depth) return false;
    for (int i = 1; i < 4; ++i)
        if (s.rt[i]) return false;
    return true;
}

void Hold(Resource* r) {
    if (r) r->Bind();
}
void LetGo(Resource* r) {
    if (r) r->Unbind();
}

// The draw-time states of the device, out of it or back into it (both records name them
// alike); the stream, declaration and program are left alone: a recorded draw has its own
// vertices and layout, and no program.
template <class To, class From> void CopyStates(To& to, const From& from) {
    std::memcpy(to.rs, from.rs, sizeof to.rs);
    std::memcpy(to.samp, from.samp, sizeof to.samp);
    std::memcpy(to.tss, from.tss, sizeof to.tss);
    to.world = from.world, to.view = from.view, to.proj = from.proj, to.vp = from.vp;
    std::memcpy(to.lights, from.lights, sizeof to.lights);
    std::memcpy(to.lightDefined, from.lightDefined, sizeof to.lightDefined);
    std::memcpy(to.lightEnabled, from.lightEnabled, sizeof to.lightEnabled);
    to.material = from.material;
    std::memcpy(to.textures, from.textures, sizeof to.textures);
}
void Take(const State& s, RepeatDrawState& d, const VertexLayout& layout) {
    CopyStates(d, s);
    d.layout = layout;
}
void Give(State& s, const RepeatDrawState& d) {
    CopyStates(s, d);
    // Everything reaches GL again at the next draw.
    s.rsDirty = true;
    s.textureDirty = s.samplerDirty = ~0u;
    s.wvpDirty = true;
    ++s.fixedGeneration;
}

// Makes the recorded commands, each with the targets and states it was recorded with; the
// device's own are back afterwards (the bindings are swapped, not taken: the pass holds its objects).
void Make(Device9* d, RepeatPass& p) {
    State& s = S(d);
    Surface9* rt[4];
    std::memcpy(rt, s.rt, sizeof rt);
    Surface9* depth = s.depth;
    s.rt[0] = p.target;
    s.rt[1] = s.rt[2] = s.rt[3] = nullptr;
    s.depth = p.depth;
    s.fboDirty = true;
    auto live = std::make_unique<RepeatDrawState>();
    Take(s, *live, s.fvfLayout);
    const Viewport vp = s.vp;
    Program9* program = s.program; // recorded draws were made without one
    s.program = nullptr;
    for (const RepeatCommand& c : p.commands) {
        if (!c.draw) {
            s.vp = c.vp;
            Device_ClearNow(d, DWORD(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(), c.flags, c.colour,
                            c.z, c.stencil);
            continue;
        }
        Give(s, *c.state);
        Device_DrawNow(d, c.type, c.primitives, c.state->layout, 0, reinterpret_cast<uintptr_t>(c.vertices.data()),
                       c.stride, 0);
    }
    Give(s, *live);
    s.program = program;
    s.vp = vp;
    std::memcpy(s.rt, rt, sizeof rt);
    s.depth = depth;
    s.fboDirty = true;
}

void Begin(State& s, RepeatCommand clear) {
    RepeatPass& p = s.repeat;
    p.recording = true;
    p.target = s.rt[0];
    p.depth = s.depth;
    Hold(p.target);
    Hold(p.depth);
    p.commands.clear();
    p.key.clear();
    PutPixels(p.key, p.target);
    PutPixels(p.key, p.depth);
    PutClear(p.key, clear);
    p.commands.push_back(std::move(clear));
}

RepeatCommand ClearCommand(const State& s, DWORD count, const Rect* rects, DWORD flags, Color colour, float z,
                           DWORD stencil) {
    RepeatCommand c;
    c.rects.assign(rects, rects + count);
    c.flags = flags, c.colour = colour, c.z = z, c.stencil = stencil, c.vp = s.vp;
    return c;
}
} // namespace

uint64_t Repeat_NewId() { return ++g_lastId; }

void Repeat_Written(Resource* r) {
    Resource* o = r->owner_;
    Device9* d = o->device_;
    const RepeatPass& p = S(d).repeat;
    // What the pass reads must be read as it was recorded (the callers settle the pass before
    // such writes; this keeps any other write in order too).
    auto read = [&] {
        for (const RepeatCommand& c : p.commands)
            if (c.draw)
                for (const Texture9* t : c.state->textures)
                    if (t == o) return true;
        return false;
    };
    if (p.recording && read()) Repeat_Settle(d);
    o->written_ = ++g_lastId;
}

void Repeat_Drop(Device9* d) {
    RepeatPass& p = S(d).repeat;
    if (p.recording) {
        for (RepeatCommand& c : p.commands)
            if (c.draw)
                for (Texture9* t : c.state->textures) LetGo(t);
        LetGo(p.target);
        LetGo(p.depth);
    }
    p = RepeatPass{};
}

void Repeat_Settle(Device9* d) {
    State& s = S(d);
    RepeatPass& p = s.repeat;
    if (!p.recording) return;
    p.recording = false;
    const uint64_t target = p.target->owner_->id_, depth = p.depth ? p.depth->owner_->id_ : 0;
    auto stamp = [](const Surface9* x) { return x ? x->owner_->written_ : uint64_t(0); };
    // The key starts with the target's and depth's ids and stamps as they were when the pass began.
    const bool same = p.last && p.lastTarget == target && p.lastDepth == depth &&
                      p.lastTargetWritten == stamp(p.target) && p.lastDepthWritten == stamp(p.depth) &&
                      p.key == p.lastKey;
    if (same) {
        for (const RepeatCommand& c : p.commands) MutableCounters().repeated += c.draw ? 1 : 0;
    } else {
        Make(d, p);
    }
    p.last = true;
    p.lastTarget = target, p.lastDepth = depth;
    p.lastTargetWritten = stamp(p.target), p.lastDepthWritten = stamp(p.depth);
    // Next time the pass begins with the stamps the targets have now.
    p.lastKey.clear();
    PutPixels(p.lastKey, p.target);
    PutPixels(p.lastKey, p.depth);
    p.lastKey.insert(p.lastKey.end(), p.key.begin() + 2 * 2 * sizeof(uint64_t), p.key.end());
    for (RepeatCommand& c : p.commands)
        if (c.draw)
            for (Texture9* t : c.state->textures) LetGo(t);
    p.commands.clear();
    p.key.clear();
    Surface9 *rt = p.target, *ds = p.depth;
    p.target = p.depth = nullptr;
    LetGo(rt);
    LetGo(ds);
}

bool Repeat_Clear(Device9* d, DWORD count, const Rect* rects, DWORD flags, Color colour, float z, DWORD stencil) {
    State& s = S(d);
    RepeatPass& p = s.repeat;
    const bool whole = ClearsWholeTarget(s, count, flags);
    if (p.recording && TargetsArePass(s)) {
        bool drawn = false;
        for (const RepeatCommand& c : p.commands) drawn = drawn || c.draw;
        // A whole clear after draws begins the next picture; any other clear (a part of the
        // target, its depth, or the clears before the first draw) is made in its turn (the
        // recorded draws write no depth, so what they test is what the pass's own clears left).
        if (!whole || !drawn) {
            p.commands.push_back(ClearCommand(s, count, rects, flags, colour, z, stencil));
            PutClear(p.key, p.commands.back());
            return true;
        }
    }
    Repeat_Settle(d);
    if (!whole) return false;
    Begin(s, ClearCommand(s, count, rects, flags, colour, z, stencil));
    return true;
}

bool Repeat_Draw(Device9* d, PrimitiveType type, UINT primitives, const void* vertices, UINT stride) {
    State& s = S(d);
    RepeatPass& p = s.repeat;
    if (!p.recording) return false;
    const VertexLayout* layout = Layout(s);
    bool recordable = TargetsArePass(s) && !s.program && layout &&
                      !(s.depth && s.rs[D3DRS_ZENABLE] && s.rs[D3DRS_ZWRITEENABLE]);
    // A draw that samples the target it draws into reads the pass's picture.
    for (const Texture9* t : s.textures)
        if (t && (t == p.target->owner_ || (p.depth && t == p.depth->owner_))) recordable = false;
    if (!recordable) {
        Repeat_Settle(d);
        return false;
    }
    RepeatCommand c;
    c.draw = true;
    c.type = type, c.primitives = primitives, c.stride = stride;
    UINT count = 0;
    switch (type) {
    case D3DPT_POINTLIST: count = primitives; break;
    case D3DPT_LINELIST: count = primitives * 2; break;
    case D3DPT_LINESTRIP: count = primitives + 1; break;
    case D3DPT_TRIANGLELIST: count = primitives * 3; break;
    default: count = primitives + 2; break;
    }
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // The last vertex needs only the bytes its layout reads.
    const size_t size = size_t(count - 1) * stride + std::max<size_t>(layout->stride, 1);
    c.vertices.assign(bytes, bytes + size);
    c.state = std::make_unique<RepeatDrawState>();
    Take(s, *c.state, *layout);
    for (Texture9* t : c.state->textures) Hold(t);
    PutDraw(p.key, c);
    p.commands.push_back(std::move(c));
    return true;
}

} // namespace host::d3d9
