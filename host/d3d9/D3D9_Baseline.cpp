// D3D9_Baseline: a bare GL program drawing what the device benchmark draws, with nothing
// between the caller and GL (the ceiling the device's cost is measured against).
#include "d3d9/D3D9_Internal.h"

namespace host::d3d9::testing {

// Blocks until GL has finished every queued command on the current context, so a timing taken
// after it includes the GPU's work.
void Finish() { glFinish(); }

// Makes the current device's context current again, for example after a BareQuads draw; it does
// nothing when there is no device.
void MakeDeviceCurrent() {
    if (Device9* d = CurrentDevice()) {
        Device9::State& s = DeviceAccess::S(d);
        SDL_GL_MakeCurrent(s.window, s.context);
    }
}

namespace {
// Compile status is not read here; a failed shader only shows up in the link status that the
// constructor checks.
GLuint Compile(GLenum type, const char* src) {
    GLuint sh = glCreateShader(type);
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    return sh;
}
} // namespace

// Builds a window or offscreen target with a 2.1 context, one texture, one program and one vertex
// buffer; ok_ is true only when the program links and the framebuffer is complete.
BareQuads::BareQuads(int width, int height, const void* textureBgra, int textureSize, Target target)
    : target_(target) {
    // The caller's context is saved so that it can be made current again at the end; the new
    // context is used only between MakeCurrent and Frame.
    SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevCtx = SDL_GL_GetCurrentContext();
    auto* win = static_cast<SDL_Window*>(MakeWindow(width, height, target == Target::Window));
    // On a failed window or context, ok_ stays at its default and the destructor has less to free.
    if (!win) return;
    window_ = win;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    if (target == Target::Window) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) return;
    context_ = ctx;
    SDL_GL_MakeCurrent(win, ctx);
    if (target == Target::Window) {
        // Swap interval 0 turns off vsync, so presented frames are not held to the display's rate
        // while being measured.
        SDL_GL_SetSwapInterval(0);
        glClearColor(0, 0, 0, 1);
    } else {
        // Offscreen target: one RGBA8 renderbuffer of the full size, attached as colour 0 of a
        // framebuffer that stays bound for every Frame.
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    }
    glViewport(0, 0, width, height);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Texels are given in BGRA byte order; nearest filtering and a single mip level mean no
    // mipmaps are needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureSize, textureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, textureBgra);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint vs = Compile(GL_VERTEX_SHADER,
                        "#version 120\n"
                        "attribute vec3 in_Position; attribute vec4 in_Colour; attribute vec2 in_TextureCoord;\n"
                        "uniform mat4 u_Matrix; varying vec2 v_uv;\n"
                        "void main() { gl_Position = u_Matrix * vec4(in_Position, 1.0);\n"
                        "    gl_FrontColor = in_Colour; v_uv = in_TextureCoord; }\n");
    GLuint fs = Compile(GL_FRAGMENT_SHADER,
                        "#version 120\nuniform sampler2D u_Tex; varying vec2 v_uv;\n"
                        "void main() { gl_FragColor = texture2D(u_Tex, v_uv) * gl_Color; }\n");
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Locations 0, 1 and 2 are bound before linking so that they match the vertexAttribPointer
    // indices used in Frame.
    glBindAttribLocation(program_, 0, "in_Position");
    glBindAttribLocation(program_, 1, "in_Colour");
    glBindAttribLocation(program_, 2, "in_TextureCoord");
    glLinkProgram(program_);
    // Deleting the shaders after the link only flags them; they are freed when the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    glUseProgram(program_);
    // Pixels to clip space, y down, as a 2-D program's camera does.
    const float m[16] = {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_Matrix"), 1, GL_FALSE, m);
    glUniform1i(glGetUniformLocation(program_, "u_Tex"), 0);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // All three attributes stay enabled for the object's lifetime, on the one buffer that Frame
    // refills.
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    // In window mode the default framebuffer is the one checked.
    ok_ = linked && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // With no previous context the new one is left current.
    if (prevCtx) SDL_GL_MakeCurrent(prevWin, prevCtx);
}

BareQuads::~BareQuads() {
    if (context_) {
        SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
        SDL_GLContext prevCtx = SDL_GL_GetCurrentContext();
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
        glDeleteProgram(program_);
        glDeleteBuffers(1, &buffer_);
        glDeleteTextures(1, &texture_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteFramebuffers(1, &fbo_);
        SDL_GL_DeleteContext(context_);
        // The previous context is restored unless it was the one just deleted.
        if (prevCtx && prevCtx != context_) SDL_GL_MakeCurrent(prevWin, prevCtx);
    }
    DestroyWindow(window_);
}

void BareQuads::MakeCurrent() { SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_); }

void BareQuads::Frame(const void* vertices, size_t vertexCount) {
    // 24 bytes per vertex: three floats of position at 0, four colour bytes at 12, two floats of
    // texture coordinate at 16.
    const GLsizei stride = 24;
    if (target_ == Target::Window) glClear(GL_COLOR_BUFFER_BIT);
    // The whole buffer is replaced each frame with GL_STREAM_DRAW; vertexCount is a count of
    // vertices, drawn as independent triangles.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * stride), vertices, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    // A size of GL_BGRA reads the four normalised colour bytes in BGRA order, the form given by
    // ARB_vertex_array_bgra.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexCount));
    if (target_ == Target::Window) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    else glFinish();
}

// Checks that SDL can bring up a hidden double-buffered 2.1 window, clear it and swap with no GL
// error; it quits SDL's video subsystem before returning either way.
bool MinimalPresent(int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* win = SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    bool ok = ctx && SDL_GL_MakeCurrent(win, ctx) == 0;
    if (ok) {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(win);
        ok = glGetError() == GL_NO_ERROR;
    }
    if (ctx) SDL_GL_DeleteContext(ctx);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return ok;
}

} // namespace host::d3d9::testing
