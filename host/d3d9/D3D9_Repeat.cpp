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
// A pass holds at most testing::HeldBytesLimit (with the last pass's key): one that would hold
// more is settled where it stands and the rest of its frame is drawn as it comes, so that a
// frame's drawing holds a bounded amount of memory however much it draws.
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

// The key's bytes for a draw besides its vertices, at most, and for a clear besides its rects.
constexpr size_t kDrawKeyBytes = 32 + sizeof(RepeatDrawState::rs) + sizeof(RepeatDrawState::samp) +
                                 sizeof(RepeatDrawState::tss) + 3 * sizeof(Matrix) + sizeof(Viewport) +
                                 sizeof(RepeatDrawState::lights) + MaxLights + sizeof(Material) +
                                 MaxTextureStages * 2 * sizeof(uint64_t) + 3 + 16 * 10;
constexpr size_t kClearKeyBytes = 64;

// A draw's part of the key; the copy of its vertices there is what the draw is made from.
void PutDraw(std::vector<uint8_t>& key, RepeatCommand& c, const uint8_t* vertices, size_t size) {
    const RepeatDrawState& d = *c.state;
    Put(key, uint8_t(1));
    Put(key, c.type);
    Put(key, c.primitives);
    Put(key, c.stride);
    Put(key, uint64_t(size));
    // On a multiple of 8 from the key's start, as GL may want its attributes aligned.
    key.resize((key.size() + 7) & ~size_t(7));
    c.vertexAt = key.size();
    PutBytes(key, vertices, size);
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
        Device_DrawNow(d, c.type, c.primitives, c.state->layout, 0,
                       reinterpret_cast<uintptr_t>(p.key.data() + c.vertexAt), c.stride, 0);
    }
    Give(s, *live);
    s.program = program;
    s.vp = vp;
    std::memcpy(s.rt, rt, sizeof rt);
    s.depth = depth;
    s.fboDirty = true;
}

// What the pass holds: its commands with their states and rects, its key, and the last pass's key.
size_t Held(const RepeatPass& p) {
    return p.commandBytes + p.commands.capacity() * sizeof(RepeatCommand) + p.key.capacity() +
           p.lastKey.capacity();
}
void Account(const RepeatPass& p) {
    testing::Counters& c = MutableCounters();
    c.heldBytes = Held(p);
    c.heldBytesPeak = std::max(c.heldBytesPeak, c.heldBytes);
}

void ForgetLast(RepeatPass& p) {
    p.last = false;
    std::vector<uint8_t>().swap(p.lastKey);
}

// Makes room in the pass for one more command holding `commandMore` bytes and adding at most
// `keyMore` to the key, within the limit (a vector that grows holds its old block and its new
// one at once); false when there is none. The last pass's key goes first when this pass has
// outgrown it (it could no longer be left out).
bool Room(RepeatPass& p, size_t commandMore, size_t keyMore) {
    constexpr size_t limit = testing::HeldBytesLimit, each = sizeof(RepeatCommand);
    for (;;) {
        const size_t commandsOld = p.commands.capacity() * each;
        const size_t commandsNew =
            p.commands.size() < p.commands.capacity() ? commandsOld : std::max(2 * commandsOld, each);
        const size_t keyOld = p.key.capacity(), need = p.key.size() + keyMore;
        const size_t others = p.commandBytes + commandMore + commandsNew + p.lastKey.capacity();
        const size_t growing = commandsNew > commandsOld ? commandsOld : 0;
        if (others + keyOld + growing <= limit) {
            const size_t room = limit - others; // for the key, with its old block while it grows
            if (need <= keyOld || need + keyOld <= room) {
                p.commands.reserve(commandsNew / each);
                if (need > keyOld) p.key.reserve(std::max(need, std::min(2 * keyOld, room - keyOld)));
                return true;
            }
        }
        if (p.lastKey.empty() || need <= p.lastKey.size()) return false;
        ForgetLast(p);
    }
}

void Push(RepeatPass& p, RepeatCommand c, size_t bytes) {
    p.commandBytes += bytes;
    p.commands.push_back(std::move(c));
    Account(p);
}

size_t ClearBytes(const RepeatCommand& c) { return c.rects.size() * sizeof(Rect); }

bool Begin(State& s, RepeatCommand clear) {
    RepeatPass& p = s.repeat;
    p.commands.clear();
    p.key.clear();
    p.commandBytes = 0;
    const size_t bytes = ClearBytes(clear);
    if (!Room(p, bytes, 2 * 2 * sizeof(uint64_t) + kClearKeyBytes + bytes)) return false;
    p.recording = true;
    p.target = s.rt[0];
    p.depth = s.depth;
    Hold(p.target);
    Hold(p.depth);
    PutPixels(p.key, p.target);
    PutPixels(p.key, p.depth);
    PutClear(p.key, clear);
    Push(p, std::move(clear), bytes);
    return true;
}

RepeatCommand ClearCommand(const State& s, DWORD count, const Rect* rects, DWORD flags, Color colour, float z,
                           DWORD stencil) {
    RepeatCommand c;
    c.rects.assign(rects, rects + count);
    c.flags = flags, c.colour = colour, c.z = z, c.stencil = stencil, c.vp = s.vp;
    return c;
}

// The pass cannot hold what comes next: it is made (or left out) as it stands, and what follows
// is drawn as it comes. The targets are written after it, so its key can match no later pass.
void GiveUp(Device9* d) {
    Repeat_Settle(d);
    RepeatPass& p = S(d).repeat;
    ForgetLast(p);
    std::vector<uint8_t>().swap(p.key);
    std::vector<RepeatCommand>().swap(p.commands);
    Account(p);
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
    Account(p);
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
    std::vector<uint8_t> head;
    PutPixels(head, p.target);
    PutPixels(head, p.depth);
    std::memcpy(p.key.data(), head.data(), head.size());
    p.lastKey.swap(p.key);
    for (RepeatCommand& c : p.commands)
        if (c.draw)
            for (Texture9* t : c.state->textures) LetGo(t);
    p.commands.clear();
    p.key.clear();
    p.commandBytes = 0;
    Surface9 *rt = p.target, *ds = p.depth;
    p.target = p.depth = nullptr;
    LetGo(rt);
    LetGo(ds);
    Account(p);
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
            RepeatCommand c = ClearCommand(s, count, rects, flags, colour, z, stencil);
            const size_t bytes = ClearBytes(c);
            if (!Room(p, bytes, kClearKeyBytes + bytes)) {
                GiveUp(d);
                return false;
            }
            PutClear(p.key, c);
            Push(p, std::move(c), bytes);
            return true;
        }
    }
    Repeat_Settle(d);
    return whole && Begin(s, ClearCommand(s, count, rects, flags, colour, z, stencil));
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
    UINT count = 0;
    switch (type) {
    case D3DPT_POINTLIST: count = primitives; break;
    case D3DPT_LINELIST: count = primitives * 2; break;
    case D3DPT_LINESTRIP: count = primitives + 1; break;
    case D3DPT_TRIANGLELIST: count = primitives * 3; break;
    default: count = primitives + 2; break;
    }
    // The last vertex needs only the bytes its layout reads.
    const size_t size = size_t(count - 1) * stride + std::max<size_t>(layout->stride, 1);
    if (!Room(p, sizeof(RepeatDrawState), kDrawKeyBytes + size)) {
        GiveUp(d);
        return false;
    }
    RepeatCommand c;
    c.draw = true;
    c.type = type, c.primitives = primitives, c.stride = stride;
    c.state = std::make_unique<RepeatDrawState>();
    Take(s, *c.state, *layout);
    for (Texture9* t : c.state->textures) Hold(t);
    PutDraw(p.key, c, static_cast<const uint8_t*>(vertices), size);
    Push(p, std::move(c), sizeof(RepeatDrawState));
    return true;
}

} // namespace host::d3d9
