// D3D9_Resources: textures, surfaces, render targets, StretchRect and UpdateTexture, vertex
// buffers and vertex layouts (FVF codes and declarations).
#include "d3d9/D3D9_Internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host::d3d9 {

namespace {
using State = Device9::State;
State& S(Device9* d) { return DeviceAccess::S(d); }

UINT LevelSize(UINT size, UINT level) { return std::max(1u, size >> level); }

size_t LevelOffset(UINT w, UINT h, UINT bytes, UINT level) {
    size_t off = 0;
    for (UINT l = 0; l < level; ++l) off += size_t(LevelSize(w, l)) * LevelSize(h, l) * bytes;
    return off;
}

// A rect inside a w x h level, or the whole level when none is given; false when it is empty or outside.
bool ResolveRect(const Rect* in, UINT w, UINT h, Rect* out) {
    *out = in ? *in : Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return out->left >= 0 && out->top >= 0 && out->left < out->right && out->top < out->bottom &&
           out->right <= static_cast<int32_t>(w) && out->bottom <= static_cast<int32_t>(h);
}

// The whole-target copies and clears below write through the scratch draw framebuffer with dst
// at `attachment`, or through the window's framebuffer (dst null), with the scissor off (blits
// and clears obey it). EndScratch leaves no surface attached and the device's draw FBO bound.
void BeginScratch(State& s, GLenum attachment, Surface9* dst) {
    glDisable(GL_SCISSOR_TEST);
    s.gl.scissor = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst ? s.blitFbo : 0);
    if (dst) Surface_Attach(GL_DRAW_FRAMEBUFFER, attachment, dst);
}
void EndScratch(State& s, GLenum attachment, Surface9* dst) {
    if (dst) Surface_Attach(GL_DRAW_FRAMEBUFFER, attachment, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    s.gl.drawFbo = s.drawFbo;
}

// Copies a rect of src into a rect of dst (GL_NEAREST or GL_LINEAR); dr upside down turns the
// picture over. src or dst null: the window's framebuffer.
void Blit(State& s, Surface9* src, const Rect& sr, Surface9* dst, const Rect& dr, GLenum filter) {
    BeginScratch(s, GL_COLOR_ATTACHMENT0, dst);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src ? s.readFbo : 0);
    if (src) Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, src);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      filter);
    if (src) Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
    EndScratch(s, GL_COLOR_ATTACHMENT0, dst);
}

Rect WholeOf(const Surface9* surface) {
    return {0, 0, static_cast<int32_t>(surface->desc_.Width), static_cast<int32_t>(surface->desc_.Height)};
}

bool SameRect(const Rect& x, const Rect& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
}

// Whether a copy of sr from src over the whole back buffer can be owed: a single-sampled 32-bit
// picture of the back buffer's size, taken whole, onto a single-sampled back buffer.
bool Owable(const State& s, const Surface9* src, const Rect& sr, const Rect& dr) {
    const SurfaceDesc& b = s.backBuffer->desc_;
    const SurfaceDesc& d = src->desc_;
    Rect all = WholeOf(s.backBuffer);
    return !s.resolveRb && d.MultiSampleType <= 1 && d.Width == b.Width && d.Height == b.Height &&
           (d.Format == D3DFMT_A8R8G8B8 || d.Format == D3DFMT_X8R8G8B8) && SameRect(sr, all) && SameRect(dr, all);
}

// Clears a colour attachment of the scratch framebuffer (dst) or of the window's (null) whole.
void FillWhole(State& s, Surface9* dst, const GLfloat rgba[4]) {
    BeginScratch(s, GL_COLOR_ATTACHMENT0, dst);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    s.gl.colourMask = 0xF;
    s.rsDirty = true; // the mask goes back to the states at the next draw
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    EndScratch(s, GL_COLOR_ATTACHMENT0, dst);
}

// Makes a depth surface's owed clear, through the scratch framebuffer with no colour.
void Depth_Settle(State& s, Surface9* ds) {
    DWORD owed = ds->owedClear_;
    ds->owedClear_ = 0;
    GLenum attachment = ds->desc_.Format == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    BeginScratch(s, attachment, ds);
    glDrawBuffer(GL_NONE);
    GLbitfield mask = 0;
    if (owed & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(ds->owedZ_);
        glDepthMask(GL_TRUE);
        s.gl.depthMask = true;
        s.rsDirty = true; // the mask goes back to the states at the next draw
    }
    if (owed & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(ds->owedStencil_ & 0xFF));
    }
    glClear(mask);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    EndScratch(s, attachment, ds);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The back buffer's owed colour

void BackBuffer_Settle(Device9* d) {
    State& s = S(d);
    State::Owed owed = s.owed;
    if (owed == State::Owed::None) return;
    s.owed = State::Owed::None;
    Surface9* bb = s.backBuffer;
    Rect all = WholeOf(bb);
    if (owed == State::Owed::Fill) {
        FillWhole(s, bb, s.owedFill);
    } else if (owed == State::Owed::Shown) {
        // The window holds the picture last presented, its row 0 at the bottom.
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(s.window, &dw, &dh);
        Rect from{0, 0, dw, dh}, flipped{0, all.bottom, all.right, 0};
        Blit(s, nullptr, from, bb, flipped, (dw == all.right && dh == all.bottom) ? GL_NEAREST : GL_LINEAR);
    } else {
        Blit(s, s.owedSource, all, bb, all, GL_NEAREST);
    }
    s.owedSource = nullptr;
}

void BackBuffer_SourceChanging(Device9* d, const Surface9* surface) {
    State& s = S(d);
    if (surface != s.owedSource) return;
    if (s.owed == State::Owed::CopyShown) {
        // The window shows the copy already; the back buffer is read from there if ever needed.
        s.owed = State::Owed::Shown;
        s.owedSource = nullptr;
    } else {
        BackBuffer_Settle(d);
    }
}

namespace {
// Whether a clear clears the colour of the one bound target, rt (not null), whole.
bool ClearsWhole(const State& s, const Surface9* rt, DWORD count, DWORD flags) {
    const Viewport& v = s.vp;
    if (!(flags & D3DCLEAR_TARGET) || count != 0 || v.X != 0 || v.Y != 0 || v.Width < rt->desc_.Width ||
        v.Height < rt->desc_.Height)
        return false;
    for (int i = 1; i < 4; ++i)
        if (s.rt[i]) return false;
    return true;
}

// The back buffer's picture becomes a fill of rgba, made when it is needed.
void OweBackBufferFill(State& s, const float rgba[4]) {
    s.owed = State::Owed::Fill;
    s.owedSource = nullptr;
    std::copy(rgba, rgba + 4, s.owedFill);
}
} // namespace

bool BackBuffer_OweClear(Device9* d, DWORD count, DWORD flags, Color colour) {
    State& s = S(d);
    if (s.rt[0] != s.backBuffer || s.resolveRb || !ClearsWhole(s, s.backBuffer, count, flags)) return false;
    OweBackBufferFill(s, ColourFloats(colour).rgba);
    return true;
}

bool Surface_OweFill(Device9* d, DWORD count, DWORD flags, Color colour) {
    State& s = S(d);
    Surface9* rt = s.rt[0];
    if (!rt || rt == s.backBuffer || !ClearsWhole(s, rt, count, flags)) return false;
    // What the back buffer owes from this surface is taken care of before the surface changes.
    if (rt == s.owedSource) BackBuffer_SourceChanging(d, rt);
    if (!rt->owedFill_) ++s.owedFills;
    rt->owedFill_ = true;
    ColourFloats fill(colour);
    std::copy(fill.rgba, fill.rgba + 4, rt->owedRgba_);
    return true;
}

void Surface_SettleFill(Device9* d, Surface9* surface) {
    if (!surface || !surface->owedFill_) return;
    State& s = S(d);
    surface->owedFill_ = false;
    --s.owedFills;
    FillWhole(s, surface, surface->owedRgba_);
}

void Surface_SettleSampledFills(Device9* d) {
    State& s = S(d);
    for (Texture9* t : s.textures) {
        if (s.owedFills == 0) return;
        if (t && (t->usage_ & D3DUSAGE_RENDERTARGET))
            for (UINT l = 0; l < t->levels_; ++l) Surface_SettleFill(d, t->surfaces_[l]);
    }
}

DWORD Depth_OweClear(Device9* d, DWORD count, DWORD flags, float z, DWORD stencil) {
    State& s = S(d);
    Surface9* ds = s.depth;
    DWORD bits = flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    const Viewport& v = s.vp;
    if (count != 0 || v.X != 0 || v.Y != 0 || v.Width < ds->desc_.Width || v.Height < ds->desc_.Height) {
        if (ds->owedClear_) Depth_Settle(s, ds); // a part is cleared over what is owed
        return bits;
    }
    ds->owedClear_ |= bits;
    if (bits & D3DCLEAR_ZBUFFER) ds->owedZ_ = std::clamp(z, 0.0f, 1.0f);
    if (bits & D3DCLEAR_STENCIL) ds->owedStencil_ = stencil;
    return 0;
}

// Present's picture into the window when the back buffer's colour is owed: straight from the
// fill or the copy's source. False when the back buffer itself must be shown.
bool BackBuffer_PresentOwed(Device9* d, int drawableWidth, int drawableHeight) {
    State& s = S(d);
    Surface9* bb = s.backBuffer;
    Rect all = WholeOf(bb);
    if (s.owed == State::Owed::None || s.owed == State::Owed::Shown || drawableWidth != all.right ||
        drawableHeight != all.bottom)
        return false;
    if (s.owed == State::Owed::Fill) {
        FillWhole(s, nullptr, s.owedFill);
    } else {
        Blit(s, s.owedSource, all, nullptr, {0, all.bottom, all.right, 0}, GL_NEAREST);
        s.owed = State::Owed::CopyShown;
    }
    return true;
}

bool Format_Lookup(Format format, FormatInfo* info) {
    switch (format) {
    case D3DFMT_A8R8G8B8: *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4}; return true;
    case D3DFMT_X8R8G8B8: *info = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4}; return true;
    case D3DFMT_A4R4G4B4: *info = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2}; return true;
    case D3DFMT_R16F: *info = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2}; return true;
    case D3DFMT_R32F: *info = {GL_R32F, GL_RED, GL_FLOAT, 4}; return true;
    default: return false;
    }
}

// Binds texture on unit 0 for work outside a draw (making, uploading); stage 0's own texture
// goes back at the next draw.
static void BindOnUnitZero(Device9* d, GLuint texture) {
    State& s = S(d);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    s.gl.boundTexture[0] = texture;
    s.textureDirty |= 1;
}

GLuint Device_BindTextureForUpload(Device9* d, Texture9* t) {
    BindOnUnitZero(d, t->texture_);
    return t->texture_;
}

void Texture_MakeStorage(Device9* d, Texture9* t) {
    FormatInfo fi{};
    Format_Lookup(t->format_, &fi);
    const bool rt = t->usage_ & D3DUSAGE_RENDERTARGET;
    if (rt) ++MutableCounters().storages;
    t->storageOwed_ = false;
    BindOnUnitZero(d, t->texture_);
    // A render-target texture keeps the colour surfaces' storage (ColourStorage_New), so that a
    // copy between it and one of them is a plain memory copy.
    const GLint internal = rt && fi.internal == GL_RGBA8 ? GL_RGBA : static_cast<GLint>(fi.internal);
    for (UINT l = 0; l < t->levels_; ++l)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), internal, static_cast<GLsizei>(LevelSize(t->width_, l)),
                     static_cast<GLsizei>(LevelSize(t->height_, l)), 0, fi.format, fi.type,
                     t->copy_ ? t->copy_ + LevelOffset(t->width_, t->height_, fi.bytes, l) : nullptr);
}

GLuint Texture_CopyForSampling(Device9* d, Texture9* t) {
    State& s = S(d);
    FormatInfo fi{};
    Format_Lookup(t->format_, &fi);
    const GLint internal = fi.internal == GL_RGBA8 ? GL_RGBA : static_cast<GLint>(fi.internal); // as made
    const auto w = static_cast<GLint>(t->width_), h = static_cast<GLint>(t->height_);
    GLuint copy = 0;
    glGenTextures(1, &copy);
    BindOnUnitZero(d, copy);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, fi.format, fi.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glDisable(GL_SCISSOR_TEST);
    s.gl.scissor = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.blitFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readFbo);
    Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t->surfaces_[0]);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    s.gl.drawFbo = s.drawFbo;
    return copy;
}

void Device_FreeSampledCopies(Device9* d) {
    State& s = S(d);
    for (DWORD stage = 0; stage < MaxTextureStages; ++stage) {
        GLuint& copy = s.sampledCopies[stage];
        if (!copy) continue;
        for (GLuint& b : s.gl.boundTexture)
            if (b == copy) b = 0;
        glDeleteTextures(1, &copy);
        copy = 0;
        s.textureDirty |= 1u << stage; // the stage's own texture goes back
    }
}

// A texture asked for as GL_RGBA with BGRA pixels is kept by the software driver in the window's
// byte order, where a GL_RGBA8 renderbuffer is not: between two such surfaces, and between one
// and the window's framebuffer (Present, turned over or not), a whole copy is then a plain memory
// copy instead of a drawn pass. Its values are those of a GL_RGBA8 renderbuffer.
GLuint ColourStorage_New(Device9* d, UINT width, UINT height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    BindOnUnitZero(d, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

void ColourStorage_Free(Device9* d, Surface9* surface) {
    if (!surface->colourTexture_) return;
    for (GLuint& b : S(d).gl.boundTexture)
        if (b == surface->colourTexture_) b = 0;
    glDeleteTextures(1, &surface->colourTexture_);
    surface->colourTexture_ = 0;
}

namespace {
GLenum DepthInternal(Format format) {
    return format == D3DFMT_D24S8 ? GL_DEPTH24_STENCIL8
         : format == D3DFMT_D16   ? GL_DEPTH_COMPONENT16
         : format == D3DFMT_D32   ? GL_DEPTH_COMPONENT32
                                  : 0;
}

GLsizei StorageSamples(const State& s, MultiSample samples) {
    return samples > 1 ? std::min<GLsizei>(static_cast<GLsizei>(samples), s.maxSamples) : 0;
}

// A made depth surface takes no memory until something draws with it or clears it: the software
// driver fills a renderbuffer's whole storage when it is made, and a surface's depth buffer is
// often never used (2-D drawing tests no depth; whole clears are owed).
void MakeOwedStorage(Surface9* ds) {
    ds->storageOwed_ = false;
    const SurfaceDesc& d = ds->desc_;
    glBindRenderbuffer(GL_RENDERBUFFER, ds->renderbuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, StorageSamples(S(ds->device_), d.MultiSampleType),
                                     DepthInternal(d.Format) ? DepthInternal(d.Format) : GL_DEPTH24_STENCIL8,
                                     static_cast<GLsizei>(d.Width),
                                     static_cast<GLsizei>(d.Height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}
} // namespace

void Surface_Attach(GLenum target, GLenum attachment, Surface9* surface) {
    if (surface && surface->kind_ == Surface9::Kind::Colour && surface->storageOwed_) {
        // Making the storage binds a texture on unit 0; the framebuffers stay as they are.
        surface->storageOwed_ = false;
        surface->colourTexture_ = ColourStorage_New(surface->device_, surface->desc_.Width, surface->desc_.Height);
    }
    if (!surface) {
        glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, 0);
    } else if (surface->colourTexture_) {
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, surface->colourTexture_, 0);
    } else if (surface->kind_ == Surface9::Kind::Level) {
        if (surface->texture_->storageOwed_) {
            // Making the storage binds the texture on unit 0; the framebuffers stay as they are.
            Texture_MakeStorage(surface->device_, surface->texture_);
        }
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, surface->texture_->texture_,
                               static_cast<GLint>(surface->level_));
    } else {
        if (surface->storageOwed_) MakeOwedStorage(surface);
        glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer_);
    }
}

// ---------------------------------------------------------------------------------------------
// Surfaces

Surface9::Surface9(Device9* device, Pool pool, Kind kind, const char* name, Resource* owner, bool deviceOwned)
    : Resource(device, pool, name, owner, deviceOwned), kind_(kind) {}

Surface9::~Surface9() {
    if (owedFill_) --S(device_).owedFills;
    if (S(device_).owedSource == this) BackBuffer_SourceChanging(device_, this);
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    ColourStorage_Free(device_, this);
    std::free(lockCopy_);
}

HRESULT Surface9::GetDesc(SurfaceDesc* desc) {
    if (!desc) D3D_RETURN("Surface::GetDesc", D3DERR_INVALIDCALL, "%s", "");
    *desc = desc_;
    D3D_RETURN("Surface::GetDesc", D3D_OK, "%s", "");
}

HRESULT Surface9::LockRect(LockedRect* locked, const Rect* rect, DWORD flags) {
    if (kind_ == Kind::Level) D3D_RETURN("Surface::LockRect", texture_->LockRect(level_, locked, rect, flags), "level %u, 0x%x", level_, flags);
    Rect r;
    // Render targets read back only; multisampled ones cannot be read at all.
    if (!locked || kind_ != Kind::Colour || !lockable_ || lockCopy_ || !(flags & D3DLOCK_READONLY) ||
        desc_.MultiSampleType > 1 || !ResolveRect(rect, desc_.Width, desc_.Height, &r))
        D3D_RETURN("Surface::LockRect", D3DERR_INVALIDCALL, "0x%x", flags);
    State& s = S(device_);
    Repeat_Settle(device_);
    if (this == s.backBuffer) BackBuffer_Settle(device_);
    Surface_SettleFill(device_, this);
    size_t pitch = size_t(desc_.Width) * 4;
    lockCopy_ = static_cast<uint8_t*>(std::malloc(pitch * desc_.Height));
    if (!lockCopy_) D3D_RETURN("Surface::LockRect", E_OUTOFMEMORY, "0x%x", flags);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readFbo);
    Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, this);
    glReadPixels(0, 0, static_cast<GLsizei>(desc_.Width), static_cast<GLsizei>(desc_.Height), GL_BGRA,
                 GL_UNSIGNED_BYTE, lockCopy_);
    Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    s.gl.drawFbo = s.drawFbo;
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = lockCopy_ + size_t(r.top) * pitch + size_t(r.left) * 4;
    D3D_RETURN("Surface::LockRect", D3D_OK, "0x%x", flags);
}

HRESULT Surface9::UnlockRect() {
    if (kind_ == Kind::Level) D3D_RETURN("Surface::UnlockRect", texture_->UnlockRect(level_), "level %u", level_);
    if (!lockCopy_) D3D_RETURN("Surface::UnlockRect", D3DERR_INVALIDCALL, "%s", "");
    std::free(lockCopy_);
    lockCopy_ = nullptr;
    D3D_RETURN("Surface::UnlockRect", D3D_OK, "%s", "");
}

// ---------------------------------------------------------------------------------------------
// Textures

Texture9::Texture9(Device9* device, Pool pool) : Resource(device, pool, "Texture") {}

Texture9::~Texture9() {
    for (UINT l = 0; l < levels_; ++l) delete surfaces_[l];
    delete[] surfaces_;
    if (texture_) {
        State& s = S(device_);
        for (GLuint& b : s.gl.boundTexture)
            if (b == texture_) b = 0;
        glDeleteTextures(1, &texture_);
    }
    std::free(copy_);
}

HRESULT Device9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, Format format, Pool pool,
                               Texture9** out, void* shared) {
#define TEX_RETURN(hr) D3D_RETURN("CreateTexture", hr, "%u, %u, %u, 0x%x, %u, %u", width, height, levels, usage, format, pool)
    if (out) *out = nullptr;
    if (!out || shared) TEX_RETURN(D3DERR_INVALIDCALL);
    TEX_RETURN(NewTexture(width, height, levels, usage, format, pool, nullptr, out));
#undef TEX_RETURN
}

HRESULT Device9::CreateTextureFromCopy(UINT width, UINT height, Format format, Pool pool, void* pixels,
                                       Texture9** out) {
#define TEX_RETURN(hr) D3D_RETURN("CreateTextureFromCopy", hr, "%u, %u, %u, %u", width, height, format, pool)
    if (out) *out = nullptr;
    if (!out || !pixels || pool == D3DPOOL_DEFAULT) TEX_RETURN(D3DERR_INVALIDCALL);
    TEX_RETURN(NewTexture(width, height, 1, 0, format, pool, static_cast<uint8_t*>(pixels), out));
#undef TEX_RETURN
}

HRESULT Device9::NewTexture(UINT width, UINT height, UINT levels, DWORD usage, Format format, Pool pool, uint8_t* copy,
                            Texture9** out) {
    State& s = *s_;
    FormatInfo fi{};
    if (width == 0 || height == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (!Format_Lookup(format, &fi)) return D3DERR_NOTAVAILABLE;
    bool rt = usage & D3DUSAGE_RENDERTARGET;
    if (width > UINT(s.maxTextureSize) || height > UINT(s.maxTextureSize) || (rt && pool != D3DPOOL_DEFAULT))
        return D3DERR_INVALIDCALL;
    if (HRESULT hr; TakeCreateFailure(rt ? testing::Kind::RenderTarget : testing::Kind::Texture, &hr)) return hr;
    UINT chain = 1;
    while ((width >> chain) || (height >> chain)) ++chain;
    levels = (levels == 0 || levels > chain) ? chain : levels;

    auto* t = new Texture9(this, pool);
    t->width_ = width;
    t->height_ = height;
    t->levels_ = levels;
    t->usage_ = usage;
    t->format_ = format;
    // A texture that fails gives a copy it was handed back to the caller.
    auto fail = [&](HRESULT hr) {
        if (copy) t->copy_ = nullptr;
        t->Release();
        return hr;
    };
    if (copy) {
        t->copy_ = copy;
    } else if (pool != D3DPOOL_DEFAULT) {
        t->copy_ = static_cast<uint8_t*>(std::calloc(LevelOffset(width, height, fi.bytes, levels), 1));
        if (!t->copy_) return fail(E_OUTOFMEMORY);
    }
    if (pool != D3DPOOL_SYSTEMMEM) {
        glGenTextures(1, &t->texture_);
        Device_BindTextureForUpload(this, t);
        // The levels and filters first: the driver sizes the storage of a texture whose filter
        // uses mipmaps for a whole chain of levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The GL storage waits for the texture's first use: the software driver takes (and
        // touches) the whole storage when it is made. A render target that only ever holds a
        // whole clear owes the clear instead (Surface_OweFill); a managed texture is made from
        // its pixel copy when first unlocked, in one upload instead of zeros and then the copy
        // (one handed its copy is made from it at once, as if it had been written and unlocked).
        if ((rt || pool == D3DPOOL_MANAGED) && !copy) t->storageOwed_ = true;
        else Texture_MakeStorage(this, t);
        if (glGetError() == GL_OUT_OF_MEMORY) return fail(D3DERR_OUTOFVIDEOMEMORY);
    }
    if (copy) Repeat_Written(t);
    t->surfaces_ = new Surface9*[levels];
    for (UINT l = 0; l < levels; ++l) {
        auto* surf = new Surface9(this, pool, Surface9::Kind::Level, "TextureLevel", t);
        surf->texture_ = t;
        surf->level_ = l;
        surf->desc_ = {format, D3DRTYPE_SURFACE, usage, pool, 0, 0, LevelSize(width, l), LevelSize(height, l)};
        t->surfaces_[l] = surf;
    }
    *out = t;
    return D3D_OK;
}

HRESULT Texture9::GetSurfaceLevel(UINT level, Surface9** surface) {
    if (!surface || level >= levels_) D3D_RETURN("GetSurfaceLevel", D3DERR_INVALIDCALL, "%u", level);
    *surface = surfaces_[level];
    AddRef();
    D3D_RETURN("GetSurfaceLevel", D3D_OK, "%u", level);
}

HRESULT Texture9::GetLevelDesc(UINT level, SurfaceDesc* desc) {
    if (!desc || level >= levels_) D3D_RETURN("GetLevelDesc", D3DERR_INVALIDCALL, "%u", level);
    *desc = surfaces_[level]->desc_;
    D3D_RETURN("GetLevelDesc", D3D_OK, "%u", level);
}

HRESULT Texture9::LockRect(UINT level, LockedRect* locked, const Rect* rect, DWORD flags) {
    FormatInfo fi{};
    Format_Lookup(format_, &fi);
    UINT lw = LevelSize(width_, level), lh = LevelSize(height_, level);
    Rect r;
    // DEFAULT textures live only on the GL side and cannot be locked.
    if (!locked || level >= levels_ || pool_ == D3DPOOL_DEFAULT || lockedLevel_ >= 0 || !ResolveRect(rect, lw, lh, &r))
        D3D_RETURN("Texture::LockRect", D3DERR_INVALIDCALL, "%u, 0x%x", level, flags);
    if (!(flags & D3DLOCK_READONLY)) Repeat_Written(this);
    size_t pitch = size_t(lw) * fi.bytes;
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = copy_ + LevelOffset(width_, height_, fi.bytes, level) + size_t(r.top) * pitch + size_t(r.left) * fi.bytes;
    lockedLevel_ = static_cast<int>(level);
    locked_ = r;
    lockReadOnly_ = flags & D3DLOCK_READONLY;
    D3D_RETURN("Texture::LockRect", D3D_OK, "%u, 0x%x", level, flags);
}

HRESULT Texture9::UnlockRect(UINT level) {
    if (lockedLevel_ != static_cast<int>(level)) D3D_RETURN("Texture::UnlockRect", D3DERR_INVALIDCALL, "%u", level);
    lockedLevel_ = -1;
    if (pool_ == D3DPOOL_MANAGED && !lockReadOnly_ && storageOwed_) {
        Texture_MakeStorage(device_, this); // from the copy, which holds what was written
    } else if (pool_ == D3DPOOL_MANAGED && !lockReadOnly_) {
        FormatInfo fi{};
        Format_Lookup(format_, &fi);
        UINT lw = LevelSize(width_, level);
        const uint8_t* base = copy_ + LevelOffset(width_, height_, fi.bytes, level) +
                              (size_t(locked_.top) * lw + size_t(locked_.left)) * fi.bytes;
        Device_BindTextureForUpload(device_, this);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(lw));
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), locked_.left, locked_.top,
                        locked_.right - locked_.left, locked_.bottom - locked_.top, fi.format, fi.type, base);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    D3D_RETURN("Texture::UnlockRect", D3D_OK, "%u", level);
}

HRESULT Texture9::AddDirtyRect(const Rect* rect) {
    (void)rect; // UpdateTexture copies whole levels
    D3D_RETURN("AddDirtyRect", D3D_OK, "%s", "");
}

void Texture9::PreLoad() {
    ++MutableCounters().preloads;
    if (g_logging) LogCall("PreLoad", D3D_OK, "%s", "");
}

DWORD Texture9::SetPriority(DWORD priority) {
    DWORD old = priority_;
    priority_ = priority;
    ++MutableCounters().priorities;
    if (g_logging) LogCall("SetPriority", D3D_OK, "%u", priority);
    return old;
}

HRESULT Device9::UpdateTexture(BaseTexture9* src, BaseTexture9* dst) {
    if (!src || !dst || src->pool_ != D3DPOOL_SYSTEMMEM || dst->pool_ != D3DPOOL_DEFAULT || src->format_ != dst->format_ ||
        src->width_ != dst->width_ || src->height_ != dst->height_ || (dst->usage_ & D3DUSAGE_RENDERTARGET))
        D3D_RETURN("UpdateTexture", D3DERR_INVALIDCALL, "%p, %p", static_cast<void*>(src), static_cast<void*>(dst));
    Repeat_Written(dst);
    FormatInfo fi{};
    Format_Lookup(src->format_, &fi);
    Device_BindTextureForUpload(this, dst);
    for (UINT l = 0; l < std::min(src->levels_, dst->levels_); ++l)
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), 0, 0, static_cast<GLsizei>(LevelSize(src->width_, l)),
                        static_cast<GLsizei>(LevelSize(src->height_, l)), fi.format, fi.type,
                        src->copy_ + LevelOffset(src->width_, src->height_, fi.bytes, l));
    D3D_RETURN("UpdateTexture", D3D_OK, "%p, %p", static_cast<void*>(src), static_cast<void*>(dst));
}

// ---------------------------------------------------------------------------------------------
// Render targets and depth surfaces

HRESULT Device9::CreateRenderTarget(UINT width, UINT height, Format format, MultiSample samples, DWORD quality,
                                    BOOL lockable, Surface9** out, void* shared) {
#define RT_RETURN(hr) D3D_RETURN("CreateRenderTarget", hr, "%u, %u, %u, %u, %u, %d", width, height, format, samples, quality, lockable)
    State& s = *s_;
    FormatInfo fi{};
    if (out) *out = nullptr;
    if (!out || shared || width == 0 || height == 0 || width > UINT(s.maxTextureSize) ||
        height > UINT(s.maxTextureSize) || samples > 16)
        RT_RETURN(D3DERR_INVALIDCALL);
    if (!Format_Lookup(format, &fi)) RT_RETURN(D3DERR_NOTAVAILABLE);
    if (HRESULT hr; TakeCreateFailure(testing::Kind::RenderTarget, &hr)) RT_RETURN(hr);
    auto* surf = new Surface9(this, D3DPOOL_DEFAULT, Surface9::Kind::Colour, "RenderTarget");
    GLsizei n = StorageSamples(s, samples);
    if (n == 0 && fi.internal == GL_RGBA8) {
        surf->storageOwed_ = true; // ColourStorage_New at the first attachment
    } else {
        glGenRenderbuffers(1, &surf->renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, surf->renderbuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, fi.internal, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    surf->lockable_ = lockable != 0;
    surf->desc_ = {format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, samples, quality, width, height};
    *out = surf;
    RT_RETURN(D3D_OK);
#undef RT_RETURN
}

HRESULT Device9::CreateDepthStencilSurface(UINT width, UINT height, Format format, MultiSample samples,
                                           DWORD quality, BOOL discard, Surface9** out, void* shared) {
#define DS_RETURN(hr) D3D_RETURN("CreateDepthStencilSurface", hr, "%u, %u, %u, %u, %u, %d", width, height, format, samples, quality, discard)
    State& s = *s_;
    if (out) *out = nullptr;
    if (!out || shared || width == 0 || height == 0 || width > UINT(s.maxTextureSize) ||
        height > UINT(s.maxTextureSize) || samples > 16)
        DS_RETURN(D3DERR_INVALIDCALL);
    if (!DepthInternal(format)) DS_RETURN(D3DERR_NOTAVAILABLE);
    if (HRESULT hr; TakeCreateFailure(testing::Kind::DepthStencil, &hr)) DS_RETURN(hr);
    auto* surf = new Surface9(this, D3DPOOL_DEFAULT, Surface9::Kind::Depth, "DepthStencil");
    glGenRenderbuffers(1, &surf->renderbuffer_);
    surf->storageOwed_ = true;
    surf->desc_ = {format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, samples, quality, width, height};
    *out = surf;
    DS_RETURN(D3D_OK);
#undef DS_RETURN
}

HRESULT Device9::GetRenderTarget(DWORD index, Surface9** surface) {
    if (!surface || index >= 4) D3D_RETURN("GetRenderTarget", D3DERR_INVALIDCALL, "%u", index);
    *surface = s_->rt[index];
    if (!*surface) D3D_RETURN("GetRenderTarget", D3DERR_NOTFOUND, "%u", index);
    (*surface)->AddRef();
    D3D_RETURN("GetRenderTarget", D3D_OK, "%u", index);
}

HRESULT Device9::SetRenderTarget(DWORD index, Surface9* surface) {
    State& s = *s_;
    bool target = surface && (surface->kind_ == Surface9::Kind::Colour ||
                              (surface->kind_ == Surface9::Kind::Level && (surface->texture_->usage_ & D3DUSAGE_RENDERTARGET)));
    if (index >= UINT(std::clamp<GLint>(s.maxDrawBuffers, 1, 4)) || (index == 0 && !surface) || (surface && !target))
        D3D_RETURN("SetRenderTarget", D3DERR_INVALIDCALL, "%u, %p", index, static_cast<void*>(surface));
    if (surface) static_cast<Resource*>(surface)->Bind();
    if (s.rt[index]) static_cast<Resource*>(s.rt[index])->Unbind();
    s.rt[index] = surface;
    s.fboDirty = true;
    if (index == 0) {
        // A new first target brings a viewport over all of it.
        Viewport vp{0, 0, surface->desc_.Width, surface->desc_.Height, 0.0f, 1.0f};
        s.vp = vp;
    }
    D3D_RETURN("SetRenderTarget", D3D_OK, "%u, %p", index, static_cast<void*>(surface));
}

HRESULT Device9::GetDepthStencilSurface(Surface9** surface) {
    if (!surface) D3D_RETURN("GetDepthStencilSurface", D3DERR_INVALIDCALL, "%s", "");
    *surface = s_->depth;
    if (!*surface) D3D_RETURN("GetDepthStencilSurface", D3DERR_NOTFOUND, "%s", "");
    (*surface)->AddRef();
    D3D_RETURN("GetDepthStencilSurface", D3D_OK, "%s", "");
}

HRESULT Device9::SetDepthStencilSurface(Surface9* surface) {
    State& s = *s_;
    if (surface && surface->kind_ != Surface9::Kind::Depth)
        D3D_RETURN("SetDepthStencilSurface", D3DERR_INVALIDCALL, "%p", static_cast<void*>(surface));
    if (surface) static_cast<Resource*>(surface)->Bind();
    if (s.depth) static_cast<Resource*>(s.depth)->Unbind();
    s.depth = surface;
    s.fboDirty = true;
    D3D_RETURN("SetDepthStencilSurface", D3D_OK, "%p", static_cast<void*>(surface));
}

namespace {
// Whether leaving the depth surface off the draw framebuffer changes nothing a draw without a
// depth test does: it covers every colour target and has their sample count, so the area drawn
// and the framebuffer's completeness are the same with it or without it.
bool DepthMayWait(const State& s) {
    const SurfaceDesc& z = s.depth->desc_;
    auto samples = [](MultiSample m) { return m > 1 ? m : 0; };
    for (const Surface9* rt : s.rt)
        if (rt && (rt->desc_.Width > z.Width || rt->desc_.Height > z.Height ||
                   samples(rt->desc_.MultiSampleType) != samples(z.MultiSampleType)))
            return false;
    return true;
}

void AttachDepth(State& s) {
    bool packed = s.depth->desc_.Format == D3DFMT_D24S8;
    Surface_Attach(GL_FRAMEBUFFER, packed ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, s.depth);
    s.depthAttached = true;
}
} // namespace

void Device_ApplyTargets(Device9* d, bool draw, bool colour, bool depth) {
    State& s = S(d);
    if (s.owed != State::Owed::None && colour)
        for (Surface9* rt : s.rt) {
            if (!rt) continue;
            if (rt == s.backBuffer) BackBuffer_Settle(d);
            else if (rt == s.owedSource) BackBuffer_SourceChanging(d, rt);
        }
    if (s.owedFills != 0 && colour)
        for (Surface9* rt : s.rt) Surface_SettleFill(d, rt);
    // Without a depth test a draw neither reads nor writes the depth surface.
    if (draw && s.depth && s.depth->owedClear_ && s.rs[D3DRS_ZENABLE] != 0) Depth_Settle(s, s.depth);
    if (s.gl.drawFbo != s.drawFbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
        s.gl.drawFbo = s.drawFbo;
    }
    // A depth surface no draw tests stays off the framebuffer: the software rasteriser works on
    // a bound one in every tile it draws, tested or not. Once on, it stays until the targets
    // change, so a frame that turns the depth test on and off does not rebuild the framebuffer.
    bool wantDepth = s.depth && (draw ? s.rs[D3DRS_ZENABLE] != 0 : depth);
    if (!s.fboDirty) {
        if (wantDepth && !s.depthAttached) AttachDepth(s);
        return;
    }
    s.fboDirty = false;
    GLenum buffers[4];
    GLsizei n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i >= s.maxDrawBuffers) break;
        Surface_Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, s.rt[i]);
        buffers[i] = s.rt[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (s.rt[i]) n = i + 1;
    }
    glDrawBuffers(std::max<GLsizei>(n, 1), buffers);
    Surface_Attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, nullptr);
    s.depthAttached = false;
    if (s.depth && (wantDepth || !DepthMayWait(s))) AttachDepth(s);
}

HRESULT Device9::StretchRect(Surface9* src, const Rect* srcRect, Surface9* dst, const Rect* dstRect,
                             TextureFilterType filter) {
    State& s = *s_;
    Rect sr, dr;
    auto colour = [](Surface9* x) { return x && x->kind_ != Surface9::Kind::Depth && !(x->kind_ == Surface9::Kind::Level && x->texture_->pool_ != D3DPOOL_DEFAULT); };
    bool dstTarget = dst && (dst->kind_ == Surface9::Kind::Colour || (dst->kind_ == Surface9::Kind::Level && (dst->texture_->usage_ & D3DUSAGE_RENDERTARGET)));
    bool ok = colour(src) && dstTarget && src != dst && ResolveRect(srcRect, src->desc_.Width, src->desc_.Height, &sr) &&
              ResolveRect(dstRect, dst->desc_.Width, dst->desc_.Height, &dr) && filter <= D3DTEXF_LINEAR;
    // A multisampled source resolves only at the same size.
    bool multisampled = ok && src->desc_.MultiSampleType > 1;
    if (multisampled && (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top)) ok = false;
    if (!ok) D3D_RETURN("StretchRect", D3DERR_INVALIDCALL, "%p, %p, %u", static_cast<void*>(src), static_cast<void*>(dst), filter);
    if (s.loss == State::Loss::Ok) {
        Repeat_Settle(this); // the source's pixels are read
        Repeat_Written(dst);
        if (src == s.backBuffer) BackBuffer_Settle(this);
        if (dst == s.owedSource) BackBuffer_SourceChanging(this, dst);
        if (src->owedFill_ && dst == s.backBuffer && src->desc_.Format == D3DFMT_A8R8G8B8 && Owable(s, src, sr, dr)) {
            // A whole copy of a surface that owes a clear: the back buffer owes the same clear.
            OweBackBufferFill(s, src->owedRgba_);
            D3D_RETURN("StretchRect", D3D_OK, "%p, %p, %u", static_cast<void*>(src), static_cast<void*>(dst), filter);
        }
        if (src->owedFill_ && dst != s.backBuffer && src->desc_.Format == dst->desc_.Format &&
            SameRect(sr, WholeOf(src)) && SameRect(dr, WholeOf(dst)) && SameRect(sr, dr)) {
            // A whole copy (a multisampled target resolved into its texture) of a surface that
            // owes a clear: the destination owes the same clear.
            if (!dst->owedFill_) ++s.owedFills;
            dst->owedFill_ = true;
            std::copy(src->owedRgba_, src->owedRgba_ + 4, dst->owedRgba_);
            D3D_RETURN("StretchRect", D3D_OK, "%p, %p, %u", static_cast<void*>(src), static_cast<void*>(dst), filter);
        }
        Surface_SettleFill(this, src);
        Surface_SettleFill(this, dst);
        bool scaled = sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top;
        if (dst == s.backBuffer && Owable(s, src, sr, dr)) {
            // The whole back buffer becomes the source's picture: made when it is needed.
            s.owed = State::Owed::Copy;
            s.owedSource = src;
        } else {
            if (dst == s.backBuffer) BackBuffer_Settle(this);
            // Without scaling both filters give the same pixels, and a nearest copy of equal
            // formats can go through the driver's plain copy instead of a drawn pass.
            Blit(s, src, sr, dst, dr, (filter == D3DTEXF_LINEAR && scaled && !multisampled) ? GL_LINEAR : GL_NEAREST);
        }
    }
    D3D_RETURN("StretchRect", D3D_OK, "%p, %p, %u", static_cast<void*>(src), static_cast<void*>(dst), filter);
}

// ---------------------------------------------------------------------------------------------
// Vertex buffers

VertexBuffer9::VertexBuffer9(Device9* device, Pool pool) : Resource(device, pool, "VertexBuffer") {}

VertexBuffer9::~VertexBuffer9() {
    if (buffer_) {
        State& s = S(device_);
        if (s.gl.arrayBuffer == buffer_) s.gl.arrayBuffer = 0;
        glDeleteBuffers(1, &buffer_);
    }
    std::free(data_);
}

HRESULT Device9::CreateVertexBuffer(UINT bytes, DWORD usage, DWORD fvf, Pool pool, VertexBuffer9** out, void* shared) {
#define VB_RETURN(hr) D3D_RETURN("CreateVertexBuffer", hr, "%u, 0x%x, 0x%x, %u", bytes, usage, fvf, pool)
    if (out) *out = nullptr;
    if (!out || shared || bytes == 0 || pool > D3DPOOL_SYSTEMMEM) VB_RETURN(D3DERR_INVALIDCALL);
    if (HRESULT hr; TakeCreateFailure(testing::Kind::VertexBuffer, &hr)) VB_RETURN(hr);
    auto* vb = new VertexBuffer9(this, pool);
    vb->size_ = bytes;
    vb->usage_ = usage;
    vb->fvf_ = fvf;
    vb->data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!vb->data_) {
        vb->Release();
        VB_RETURN(E_OUTOFMEMORY);
    }
    if (pool != D3DPOOL_SYSTEMMEM) {
        glGenBuffers(1, &vb->buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, vb->buffer_);
        s_->gl.arrayBuffer = vb->buffer_;
        glBufferData(GL_ARRAY_BUFFER, bytes, vb->data_, (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        if (glGetError() == GL_OUT_OF_MEMORY) {
            vb->Release();
            VB_RETURN(D3DERR_OUTOFVIDEOMEMORY);
        }
    }
    *out = vb;
    VB_RETURN(D3D_OK);
#undef VB_RETURN
}

HRESULT VertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (size == 0 && offset <= size_) size = size_ - offset; // 0: from the offset to the end
    if (!data || locked_ || offset > size_ || size > size_ - offset)
        D3D_RETURN("VertexBuffer::Lock", D3DERR_INVALIDCALL, "%u, %u, 0x%x", offset, size, flags);
    locked_ = true;
    lockOffset_ = offset;
    lockSize_ = size;
    lockFlags_ = flags;
    *data = data_ + offset;
    D3D_RETURN("VertexBuffer::Lock", D3D_OK, "%u, %u, 0x%x", offset, size, flags);
}

HRESULT VertexBuffer9::Unlock() {
    if (!locked_) D3D_RETURN("VertexBuffer::Unlock", D3DERR_INVALIDCALL, "%s", "");
    locked_ = false;
    if (buffer_ && !(lockFlags_ & D3DLOCK_READONLY) && lockSize_ > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        S(device_).gl.arrayBuffer = buffer_;
        glBufferSubData(GL_ARRAY_BUFFER, lockOffset_, lockSize_, data_ + lockOffset_);
    }
    D3D_RETURN("VertexBuffer::Unlock", D3D_OK, "%s", "");
}

// ---------------------------------------------------------------------------------------------
// Vertex layouts

namespace {
void AddAttribute(VertexLayout* l, uint8_t location, uint16_t size, uint16_t offset, GLenum type, bool normalized) {
    l->attribs[l->count++] = {location, size, offset, type, normalized};
    l->enabledMask |= 1u << location;
}
} // namespace

bool Layout_FromFVF(DWORD fvf, VertexLayout* l) {
    *l = VertexLayout{};
    uint16_t off = 0;
    DWORD position = fvf & 0xE;
    if (position == D3DFVF_XYZ) {
        AddAttribute(l, LocPosition, 3, off, GL_FLOAT, false);
        off += 12;
    } else if (position == D3DFVF_XYZRHW) {
        AddAttribute(l, LocPosition, 4, off, GL_FLOAT, false);
        off += 16;
    } else if (position != 0) {
        return false; // blend-weight positions are not drawn here
    }
    if (fvf & D3DFVF_NORMAL) {
        AddAttribute(l, LocNormal, 3, off, GL_FLOAT, false);
        off += 12;
    }
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        AddAttribute(l, LocColour, GL_BGRA, off, GL_UNSIGNED_BYTE, true);
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        AddAttribute(l, LocColour1, GL_BGRA, off, GL_UNSIGNED_BYTE, true);
        off += 4;
    }
    UINT sets = (fvf >> 8) & 0xF;
    if (sets > 8) return false;
    for (UINT i = 0; i < sets; ++i) {
        static const uint8_t sizes[4] = {2, 3, 4, 1};
        uint8_t n = sizes[(fvf >> (16 + 2 * i)) & 3];
        AddAttribute(l, static_cast<uint8_t>(i == 0 ? UINT(LocTexCoord) : LocTexCoord1 + i - 1), n, off, GL_FLOAT, false);
        off += n * 4;
    }
    l->stride = off;
    return true;
}

ULONG VertexDeclaration9::Release() {
    if (refs_ == 0) return 0;
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT Device9::CreateVertexDeclaration(const VertexElement9* elements, VertexDeclaration9** out) {
    if (out) *out = nullptr;
    if (!elements || !out) D3D_RETURN("CreateVertexDeclaration", D3DERR_INVALIDCALL, "%s", "");
    VertexLayout l;
    for (const VertexElement9* e = elements; e->Stream != 0xFF; ++e) {
        uint16_t size = 0;
        GLenum type = GL_FLOAT;
        bool normalized = false;
        UINT bytes = 0;
        switch (e->Type) {
        case D3DDECLTYPE_FLOAT1: case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_FLOAT4:
            size = static_cast<uint16_t>(e->Type + 1);
            bytes = size * 4u;
            break;
        case D3DDECLTYPE_D3DCOLOR: size = GL_BGRA; type = GL_UNSIGNED_BYTE; normalized = true; bytes = 4; break;
        case D3DDECLTYPE_UBYTE4: size = 4; type = GL_UNSIGNED_BYTE; bytes = 4; break;
        default: D3D_RETURN("CreateVertexDeclaration", D3DERR_INVALIDCALL, "type %u", e->Type);
        }
        if (e->Stream != 0 || l.count >= 16 || e->UsageIndex > 7)
            D3D_RETURN("CreateVertexDeclaration", D3DERR_INVALIDCALL, "stream %u", e->Stream);
        int loc = -1;
        switch (e->Usage) {
        case D3DDECLUSAGE_POSITION: loc = e->UsageIndex == 0 ? LocPosition : -1; break;
        case D3DDECLUSAGE_COLOR: loc = e->UsageIndex == 0 ? LocColour : e->UsageIndex == 1 ? LocColour1 : -1; break;
        case D3DDECLUSAGE_TEXCOORD: loc = e->UsageIndex == 0 ? LocTexCoord : LocTexCoord1 + e->UsageIndex - 1; break;
        case D3DDECLUSAGE_NORMAL: loc = e->UsageIndex == 0 ? LocNormal : -1; break;
        case D3DDECLUSAGE_BLENDWEIGHT: loc = LocBlendWeight; break;
        case D3DDECLUSAGE_TANGENT: loc = LocTangent; break;
        case D3DDECLUSAGE_BINORMAL: loc = LocBinormal; break;
        default: break; // no place for it in the device's programs
        }
        if (loc >= 0 && !(l.enabledMask & (1u << loc))) AddAttribute(&l, static_cast<uint8_t>(loc), size, e->Offset, type, normalized);
        l.stride = std::max<uint16_t>(l.stride, static_cast<uint16_t>(e->Offset + bytes));
    }
    if (HRESULT hr; TakeCreateFailure(testing::Kind::Declaration, &hr)) D3D_RETURN("CreateVertexDeclaration", hr, "%s", "");
    auto* decl = new VertexDeclaration9(this);
    decl->layout_ = l;
    *out = decl;
    D3D_RETURN("CreateVertexDeclaration", D3D_OK, "%u elements", l.count);
}

} // namespace host::d3d9
