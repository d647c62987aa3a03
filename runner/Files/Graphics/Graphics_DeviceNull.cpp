// Graphics_DeviceNull: the device of a run with nothing to draw into. It makes no texture,
// target or surface (its caps name no texture size at all), so nothing exists to be drawn into;
// its vertex buffers are plain memory that is written and never drawn; every state, scene,
// drawing and present call is taken as done, so the frame goes round as it does with a window.
#include "Files/Graphics/Graphics_DeviceM.h"

#include <cstdlib>

namespace gd {
// A vertex buffer of the null device: the bytes its locks hand out.
struct VertexBuffer {
    // The block from std::malloc that VertexBuffer_Lock hands out; it holds at least one byte even
    // for a zero-size buffer, and Release frees it.
    uint8_t* bytes;
    // The size asked for at creation, which may be 0 while bytes holds one byte; locks check their
    // offset against this, not against the block.
    uint32_t size;
};

namespace {
class NullDeviceM final : public Device {
public:
    // There is nothing to release: g_null is a namespace-scope object that stays valid while
    // gd::device moves to the platform's device and back.
    void ReleaseDevice() override {}
    // With no window, the size is always unknown, so width and height are left untouched and
    // callers get false.
    bool GetClientSize(void*, int32_t*, int32_t*) override { return false; }

    // The device is never lost and never waiting for a reset, so this always answers D3D_OK.
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    // Reset accepts any parameters and changes nothing, so a reset on the null device always
    // succeeds.
    HRESULT Reset(PresentParameters*) override { return D3D_OK; }
    HRESULT Present() override { return D3D_OK; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    // The caps are zeroed before the failure, so a caller that reads them anyway sees a maximum
    // texture size of 0 and shader versions of 0, and Graphics_ShadersSupported answers false.
    HRESULT GetDeviceCaps(Caps* caps) override {
        *caps = {};
        return D3DERR_INVALIDCALL;
    }
    // There is no display to report, and the mode record is left as the caller passed it.
    HRESULT GetDisplayMode(uint32_t, DisplayMode*) override { return D3DERR_INVALIDCALL; }
    // Clear and the state setters below accept their values and drop them.
    HRESULT Clear(uint32_t, uint32_t, float, uint32_t) override { return D3D_OK; }
    HRESULT SetViewport(uint32_t, uint32_t, uint32_t, uint32_t, float, float) override { return D3D_OK; }
    HRESULT SetTransform(uint32_t, const float*) override { return D3D_OK; }
    HRESULT SetRenderState(uint32_t, uint32_t) override { return D3D_OK; }
    HRESULT SetSamplerState(uint32_t, uint32_t, uint32_t) override { return D3D_OK; }
    HRESULT SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return D3D_OK; }
    HRESULT SetTexture(uint32_t, Texture*) override { return D3D_OK; }

    HRESULT CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, Texture** texture) override {
        return None(texture);
    }
    // Because this call fails, the pixels block stays with the caller under the
    // CreateTextureFromCopy contract, so the caller must still free it.
    HRESULT CreateTextureFromCopy(uint32_t, uint32_t, uint32_t, uint32_t, void*, Texture** texture) override {
        return None(texture);
    }
    HRESULT CreateRenderTarget(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, bool, Surface** surface) override {
        return None(surface);
    }
    HRESULT CreateDepthStencilSurface(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, bool,
                                      Surface** surface) override {
        return None(surface);
    }
    // No render target or depth surface exists to hand back, so the caller gets null and a
    // failure.
    HRESULT GetRenderTarget(uint32_t, Surface** surface) override { return None(surface); }
    HRESULT SetRenderTarget(uint32_t, Surface*) override { return D3D_OK; }
    HRESULT GetDepthStencilSurface(Surface** surface) override { return None(surface); }
    HRESULT SetDepthStencilSurface(Surface*) override { return D3D_OK; }
    // No surface or texture can exist here, so copies between them always fail.
    HRESULT StretchRect(Surface*, const Rect*, Surface*, const Rect*, uint32_t) override { return D3DERR_INVALIDCALL; }
    HRESULT UpdateTexture(Texture*, Texture*) override { return D3DERR_INVALIDCALL; }

    HRESULT Texture_GetSurfaceLevel(Texture*, uint32_t, Surface** surface) override { return None(surface); }
    // A zero pitch and null bits mark the failed lock, so no row arithmetic can start from them.
    HRESULT Texture_LockRect(Texture*, uint32_t, void** bits, int32_t* pitch) override {
        *pitch = 0;
        return None(bits);
    }
    // Nothing can be locked on this device, so unlocks and dirty marks fail as well.
    HRESULT Texture_UnlockRect(Texture*, uint32_t) override { return D3DERR_INVALIDCALL; }
    HRESULT Texture_AddDirtyRect(Texture*) override { return D3DERR_INVALIDCALL; }
    HRESULT Surface_LockRect(Surface*, const Rect*, void** bits, int32_t* pitch, uint32_t) override {
        *pitch = 0;
        return None(bits);
    }
    HRESULT Surface_UnlockRect(Surface*) override { return D3DERR_INVALIDCALL; }
    // No texture or surface is ever made here; 0 is the reference count of an object that is gone.
    uint32_t Release(Texture*) override { return 0; }
    uint32_t Release(Surface*) override { return 0; }
    // The malloc'd bytes are freed before the record made by new. A null buffer is accepted: only
    // the delete of null runs, and it does nothing.
    uint32_t Release(VertexBuffer* buffer) override {
        if (buffer) std::free(buffer->bytes);
        delete buffer;
        return 0;
    }

    // Vertices are still written while there is nothing to draw them into: the buffer is memory.
    HRESULT CreateVertexBuffer(uint32_t bytes, uint32_t, uint32_t, uint32_t, VertexBuffer** buffer) override {
        // std::malloc(0) may return null, so a zero-size buffer asks for 1 byte and cannot be
        // mistaken for an allocation failure. For example, bytes 0 allocates 1 byte and keeps size
        // 0.
        auto* made = new VertexBuffer{static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)), bytes};
        // When malloc fails, the record is deleted so nothing leaks, and None clears the
        // out-pointer and answers D3DERR_NOTAVAILABLE.
        if (!made->bytes) {
            delete made;
            return None(buffer);
        }
        *buffer = made;
        return D3D_OK;
    }
    // The requested size and flags are not used; the result is just an offset into the block. An
    // offset equal to size passes as an end pointer: with size 64, offset 64 gives bytes+64, while
    // offset 65 fails.
    HRESULT VertexBuffer_Lock(VertexBuffer* buffer, uint32_t offset, uint32_t, void** data, uint32_t) override {
        if (!buffer || offset > buffer->size) return None(data);
        *data = buffer->bytes + offset;
        return D3D_OK;
    }
    // There is nothing to flush, so only a null buffer fails.
    HRESULT VertexBuffer_Unlock(VertexBuffer* buffer) override { return buffer ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT SetFVF(uint32_t) override { return D3D_OK; }
    // The bound buffer is not kept, so the draw calls below have nothing to read and the written
    // vertices are never drawn.
    HRESULT SetStreamSource(uint32_t, VertexBuffer*, uint32_t, uint32_t) override { return D3D_OK; }
    HRESULT DrawPrimitive(uint32_t, uint32_t, uint32_t) override { return D3D_OK; }
    HRESULT DrawPrimitiveUP(uint32_t, uint32_t, const void*, uint32_t) override { return D3D_OK; }

    // Unlike the None helper, this call accepts a null out-pointer and simply leaves it unset.
    HRESULT CreateVertexDeclaration(const VertexElement*, VertexDeclaration** declaration) override {
        if (declaration) *declaration = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT SetVertexDeclaration(VertexDeclaration*) override { return D3D_OK; }
    uint32_t Release(VertexDeclaration*) override { return 0; }

    HRESULT SetLight(uint32_t, const Light*) override { return D3D_OK; }
    HRESULT LightEnable(uint32_t, bool) override { return D3D_OK; }
    HRESULT SetMaterial(const Material*) override { return D3D_OK; }

    // No shader ever compiles, and the log string is left as the caller passed it.
    HRESULT CompileShader(uint32_t, const char*, Shader** shader, std::string*) override { return None(shader); }
    HRESULT CreateProgram(Shader*, Shader*, const char* const*, uint32_t, Program** program, std::string*) override {
        return None(program);
    }
    HRESULT SetProgram(Program*) override { return D3D_OK; }
    // A program here has no uniforms: the count is 0, every lookup answers false, and the setters
    // below all fail.
    uint32_t Program_ConstantCount(Program*) override { return 0; }
    bool Program_Constant(Program*, uint32_t, ProgramConstant*) override { return false; }
    HRESULT Program_SetFloat(Program*, uint32_t, const float*, uint32_t) override { return D3DERR_INVALIDCALL; }
    HRESULT Program_SetInt(Program*, uint32_t, const int32_t*, uint32_t) override { return D3DERR_INVALIDCALL; }
    HRESULT Program_SetMatrix(Program*, uint32_t, const float*, uint32_t) override { return D3DERR_INVALIDCALL; }
    uint32_t Release(Shader*) override { return 0; }
    uint32_t Release(Program*) override { return 0; }

private:
    // Nothing is made: the out-pointer is cleared and the call fails.
    template <typename T> static HRESULT None(T** out) {
        *out = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
};

// The one instance. gd::device points at it from the start of the run, and NullDevice hands it
// back when the platform's device goes.
NullDeviceM g_null;
} // namespace

// Graphics_HasDevice compares gd::device with this address to tell the null device from the
// platform's.
Device& NullDevice() { return g_null; }
// The run starts on the null device, so gd::device is never null before CreateDevice succeeds.
Device* device = &g_null;

} // namespace gd
