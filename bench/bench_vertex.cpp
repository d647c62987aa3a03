// Script vertex buffers: 1,000,000 small textured triangles in one buffer (a format of 3-D
// position, colour and texture coordinates, 24 bytes a vertex), submitted every frame, against
// the bare GL program that streams the same vertices and draws them with one glDrawArrays. Two
// engine cases: the buffer copied into the vertex batch at each submit, and the buffer frozen
// into a device vertex buffer. Frames alternate with the bare program's and wait for GL to finish.
// Runs on the display in DISPLAY (scripts/bench starts Xvfb when there is none).
#include "Bench_Paired.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/TextureM.h"
#include "Linux/IO_WindowM.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dt = host::d3d9::testing;

namespace {
constexpr int Width = 640, Height = 480, Triangles = 1000000, Pairs = 20;

struct Vertex { float x, y, z; uint32_t c; float u, v; };

// The built-in of that name called with real arguments; its real result.
double Named(const char* name, std::initializer_list<double> args) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) return -1;
    std::vector<ScriptValue> a;
    for (double x : args) {
        ScriptValue v{};
        v.real = x;
        a.push_back(v);
    }
    ScriptValue result{};
    BuiltinFunctions[id].function(&result, nullptr, nullptr, int32_t(a.size()), a.data());
    return result.real;
}
} // namespace

int main() {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::vector<Vertex> verts;
    verts.reserve(size_t(Triangles) * 3);
    const float s = 16.0f / 64.0f; // the 16x16 picture in the top-left corner of its 64x64 texture
    for (int i = 0; i < Triangles; ++i) {
        float x = float((i * 37) % (Width - 4)), y = float((i * 53) % (Height - 4));
        uint32_t c = 0xC0000000u | ((uint32_t(i) * 2654435761u) & 0xFFFFFF);
        Vertex t[3] = {{x, y, 0, c, 0, 0}, {x + 4, y, 0, c, s, 0}, {x, y + 4, 0, c, 0, s}};
        verts.insert(verts.end(), t, t + 3);
    }
    std::vector<uint32_t> texels(16 * 16);
    for (int i = 0; i < 256; ++i) texels[i] = ((i / 16 + i % 16) & 1) ? 0xFFFFFFFFu : 0x80FF8040u;

    dt::BareQuads bare(Width, Height, texels.data(), 16);
    if (!bare.Ok() || !std::getenv("DISPLAY") || !host::EventPump_Start()) {
        std::printf("no GL display: nothing measured\n");
        return 0;
    }
    host::RegisterClassEx("KXDrellwickKX", Window_Proc);
    host::HWND window = host::CreateWindowEx("KXDrellwickKX", "Vertex", host::WS_POPUP, 0, 0, Width, Height);
    if (!window || !GR_D3D_Init(window, Width, Height, 0) || !Graphics_HasDevice()) {
        std::printf("no device: nothing measured\n");
        return 1;
    }
    VertexFormat_RegisterFunctions();
    VertexBuffer_RegisterFunctions();
    const int32_t texture = Texture_CreateFromPixels(16, 16, texels.data(), 16 * 16 * 4);

    // The buffer is written once through the vertex builder, as a script writes it.
    Named("vertex_format_begin", {});
    Named("vertex_format_add_position_3d", {});
    Named("vertex_format_add_colour", {});
    Named("vertex_format_add_textcoord", {});
    const int32_t format = int32_t(Named("vertex_format_end", {}));
    const int32_t buffer = int32_t(Named("vertex_create_buffer_ext", {double(verts.size() * 24)}));
    Named("vertex_begin", {double(buffer), double(format)});
    for (const Vertex& v : verts) {
        Named("vertex_position_3d", {double(buffer), v.x, v.y, v.z});
        Named("vertex_argb", {double(buffer), double(v.c)});
        Named("vertex_texcoord", {double(buffer), v.u, v.v});
    }
    Named("vertex_end", {double(buffer)});

    int32_t batches = 0;
    auto engineFrame = [&] {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        Named("vertex_submit", {double(buffer), 4, double(texture)});
        Graphics_FlushBatch();
        batches = Graphics_FrameStats.batches;
        dt::Finish();
    };
    std::vector<Vertex> bareVerts(verts.size());
    auto bareFrame = [&] {
        std::memcpy(bareVerts.data(), verts.data(), verts.size() * sizeof(Vertex));
        bare.Frame(bareVerts.data(), bareVerts.size());
    };
    auto after = [] {
        Graphics_EndFrame(false); // the composite, finished outside the timed frame
        dt::Finish();
    };
    const bench::PairedTimes copied = bench::TimePairs(bare, Pairs, 2, bareFrame, engineFrame, after);
    Named("vertex_freeze", {double(buffer)});
    const bench::PairedTimes frozen = bench::TimePairs(bare, Pairs, 2, bareFrame, engineFrame, after);

    std::printf("%-52s %10s %10s\n", "1,000,000 textured triangles, 640x480", "ms/frame", "draws");
    std::printf("%-52s %10.3f %10d\n", "bare GL (streamed, one glDrawArrays)", copied.bareMs, 1);
    std::printf("%-52s %10.3f %10d\n", "vertex_submit, copied into the batch", copied.engineMs, batches);
    std::printf("%-52s %9.1f%%\n", "  over bare GL (median of 20 pairs)", copied.overheadPercent);
    std::printf("%-52s %10.3f %10d\n", "bare GL, in the frozen buffer's pairs", frozen.bareMs, 1);
    std::printf("%-52s %10.3f %10d\n", "vertex_submit, frozen", frozen.engineMs, batches);
    std::printf("%-52s %9.1f%%\n", "  over bare GL (median of 20 pairs)", frozen.overheadPercent);
    std::printf("%-52s %9.1f%% %9.1f%%\n", "  in CPU time, copied and frozen", copied.cpuOverheadPercent,
                frozen.cpuOverheadPercent);

    Named("vertex_delete_buffer", {double(buffer)});
    Texture_Shutdown();
    Graphics_Shutdown();
    host::EventPump_Stop();
    return 0;
}
