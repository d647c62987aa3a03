// D3D9_Shader: GLSL 1.20 shaders and programs in place of compiled shader bytecode: the vertex
// epilogue that gives GL Direct3D's pixel centres and origin, attribute binding, the uniform
// table and its setters.
#include "d3d9/D3D9_Internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host::d3d9 {

namespace {
using State = Device9::State;
State& S(Device9* d) { return DeviceAccess::S(d); }

// The user's main runs first; then every vertex moves (a hair less than) half a pixel right and
// down (pixel centres on integers; the hair: see ApplyProgram) and y turns over, so that row 0 of
// every target is the top while GL keeps its own rule for pixels whose centre lies exactly on an
// edge (the left and top edges are in, as on Direct3D; an upper-left clip origin would move the
// top edge's pixels one row down).
// Without clip control depth also goes from 0..1 to GL's -1..1.
const char* const kEpilogue =
    "\n#undef main\n"
    "uniform vec2 qv_PixelShift;\n"
    "uniform float qv_DepthRemap;\n"
    "void main() {\n"
    "    qv_user_main();\n"
    "    gl_Position.xy += qv_PixelShift * gl_Position.w;\n"
    "    gl_Position.y = -gl_Position.y;\n"
    "    gl_Position.z += qv_DepthRemap * (gl_Position.z - gl_Position.w);\n"
    "}\n";

std::string WithEpilogue(const char* source) {
    std::string src(source);
    // After the #version line (which must stay first), rename the user's main.
    size_t at = 0;
    int line = 1;
    size_t v = src.find("#version");
    int version = 110;
    if (v != std::string::npos && src.find_first_not_of(" \t\r\n") == v) {
        version = std::atoi(src.c_str() + v + 8);
        size_t nl = src.find('\n', v);
        at = nl == std::string::npos ? src.size() : nl + 1;
        line = 1 + static_cast<int>(std::count(src.begin(), src.begin() + static_cast<long>(at), '\n'));
        if (nl == std::string::npos) src += '\n', at = src.size();
    }
    // Before GLSL 3.30 a #line directive names the number of the line before the next one.
    if (version < 330) --line;
    src.insert(at, "#define main qv_user_main\n#line " + std::to_string(line) + "\n");
    return src + kEpilogue;
}

struct AttributeName { const char* name; GLuint location; };
const AttributeName kAttributes[] = {
    {"in_Position", LocPosition}, {"in_Colour", LocColour}, {"in_TextureCoord", LocTexCoord},
    {"in_Normal", LocNormal}, {"in_TextureCoord1", LocTexCoord1}, {"in_TextureCoord2", LocTexCoord1 + 1},
    {"in_TextureCoord3", LocTexCoord1 + 2}, {"in_TextureCoord4", LocTexCoord1 + 3},
    {"in_TextureCoord5", LocTexCoord1 + 4}, {"in_TextureCoord6", LocTexCoord1 + 5},
    {"in_TextureCoord7", LocTexCoord1 + 6}, {"in_Colour1", LocColour1}, {"in_BlendWeight", LocBlendWeight},
    {"in_Tangent", LocTangent}, {"in_Binormal", LocBinormal},
};

// A compile's or link's status, decided by GL's flag alone (drivers may log warnings on success);
// the log text goes to `log`.
bool Succeeded(GLuint object, bool program, std::string* log) {
    GLint ok = 0, len = 0;
    (program ? glGetProgramiv : glGetShaderiv)(object, program ? GL_LINK_STATUS : GL_COMPILE_STATUS, &ok);
    (program ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &len);
    if (log) {
        log->assign(static_cast<size_t>(std::max(len, 1)), '\0');
        GLsizei got = 0;
        (program ? glGetProgramInfoLog : glGetShaderInfoLog)(object, std::max(len, 1), &got, log->data());
        log->resize(static_cast<size_t>(got));
    }
    return ok != 0;
}

void UseProgram(State& s, GLuint program) {
    if (s.gl.program != program) glUseProgram(s.gl.program = program);
}

// Components per element and whether the integer setter applies.
void UniformShape(GLenum type, UINT* components, UINT* registers, bool* isInt, bool* isSampler) {
    *isInt = false;
    *isSampler = false;
    *registers = 1;
    switch (type) {
    case GL_FLOAT: *components = 1; break;
    case GL_FLOAT_VEC2: *components = 2; break;
    case GL_FLOAT_VEC3: *components = 3; break;
    case GL_FLOAT_VEC4: *components = 4; break;
    case GL_INT: case GL_BOOL: *components = 1; *isInt = true; break;
    case GL_INT_VEC2: case GL_BOOL_VEC2: *components = 2; *isInt = true; break;
    case GL_INT_VEC3: case GL_BOOL_VEC3: *components = 3; *isInt = true; break;
    case GL_INT_VEC4: case GL_BOOL_VEC4: *components = 4; *isInt = true; break;
    case GL_FLOAT_MAT2: *components = 4; *registers = 2; break;
    case GL_FLOAT_MAT3: *components = 9; *registers = 3; break;
    case GL_FLOAT_MAT4: *components = 16; *registers = 4; break;
    default: *components = 1; *isInt = true; *isSampler = true; break; // the sampler types
    }
}

void ReadConstants(Program9::Data& data, const std::string& vertexSource) {
    GLuint prog = data.slots.program;
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    UINT unit = 1;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
        std::string n(name, static_cast<size_t>(len));
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        if (n.compare(0, 3, "gl_") == 0 || n == "qv_PixelShift" || n == "qv_DepthRemap") continue;
        ConstantDesc c{};
        c.Name = n;
        c.Location = glGetUniformLocation(prog, n.c_str());
        c.GLType = type;
        c.Elements = static_cast<UINT>(std::max(size, 1));
        UniformShape(type, &c.Components, &c.RegisterCount, &c.IsInt, &c.IsSampler);
        c.RegisterCount *= c.Elements;
        c.InVertexShader = vertexSource.find(n) != std::string::npos;
        data.constants.push_back(c);
    }
    // The base texture reads stage 0; the other samplers take the next stages in list order.
    for (ConstantDesc& c : data.constants) {
        if (!c.IsSampler) continue;
        c.SamplerUnit = c.Name == "qv_BaseTexture" ? 0 : unit++;
        glUniform1i(c.Location, static_cast<GLint>(c.SamplerUnit));
    }
}
} // namespace

GLuint Shader_Compile(Device9* d, ShaderStage stage, const char* source, std::string* log) {
    (void)d;
    std::string text = stage == ShaderStage::Vertex ? WithEpilogue(source) : std::string(source);
    GLuint sh = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* src = text.c_str();
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    if (!Succeeded(sh, false, log)) {
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

GLuint Program_Link(Device9* d, GLuint vs, GLuint ps, const char* const* names, UINT count, std::string* log) {
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, ps);
    for (const AttributeName& a : kAttributes) glBindAttribLocation(prog, a.location, a.name);
    GLuint next = LocCount;
    for (UINT i = 0; names && i < count; ++i) {
        if (!names[i]) continue;
        bool known = std::any_of(std::begin(kAttributes), std::end(kAttributes),
                                 [&](const AttributeName& a) { return std::strcmp(a.name, names[i]) == 0; });
        if (!known && next < 16) glBindAttribLocation(prog, next++, names[i]);
    }
    glLinkProgram(prog);
    bool ok = Succeeded(prog, true, log);
    glDetachShader(prog, vs);
    glDetachShader(prog, ps);
    if (!ok) {
        glDeleteProgram(prog);
        return 0;
    }
    State& s = S(d);
    UseProgram(s, prog);
    glUniform1f(glGetUniformLocation(prog, "qv_DepthRemap"), s.clipControl ? 0.0f : 1.0f);
    glUniform1i(glGetUniformLocation(prog, "qv_BaseTexture"), 0);
    return prog;
}

void Program_Slots(ProgramSlots& slots) {
    if (!slots.program) return;
    slots.pixelShift = glGetUniformLocation(slots.program, "qv_PixelShift");
    slots.wvp = glGetUniformLocation(slots.program, "qv_WVP");
    slots.wv = glGetUniformLocation(slots.program, "qv_WV");
    slots.normalMatrix = glGetUniformLocation(slots.program, "qv_NormalMatrix");
    slots.lightDiffuse = glGetUniformLocation(slots.program, "qv_LightDiffuse");
    slots.lightPosition = glGetUniformLocation(slots.program, "qv_LightPosition");
    slots.lightDirection = glGetUniformLocation(slots.program, "qv_LightDirection");
    slots.lightAttenuation = glGetUniformLocation(slots.program, "qv_LightAttenuation");
    slots.ambient = glGetUniformLocation(slots.program, "qv_Ambient");
    slots.fogColour = glGetUniformLocation(slots.program, "qv_FogColour");
    slots.fog = glGetUniformLocation(slots.program, "qv_Fog");
}

// ---------------------------------------------------------------------------------------------

ULONG ShaderObject::Release() {
    if (refs_ == 0) return 0;
    ULONG n = --refs_;
    if (n == 0) {
        if (shader_) glDeleteShader(shader_);
        delete this;
    }
    return n;
}

HRESULT Device9::CompileShader(ShaderStage stage, const char* glsl, ShaderObject** out, std::string* log) {
    const char* kind = stage == ShaderStage::Vertex ? "vertex" : "pixel";
    if (out) *out = nullptr;
    if (log) log->clear();
    if (!glsl || !*glsl || !out) D3D_RETURN("CompileShader", D3DERR_INVALIDCALL, "%s", kind);
    GLuint sh = Shader_Compile(this, stage, glsl, log);
    if (!sh) D3D_RETURN("CompileShader", D3DERR_INVALIDCALL, "%s", kind);
    auto* obj = new ShaderObject(this, stage);
    obj->shader_ = sh;
    obj->source_ = glsl;
    *out = obj;
    D3D_RETURN("CompileShader", D3D_OK, "%s", kind);
}

Program9::Program9(Device9* device) : device_(device), data_(new Data) {}

Program9::~Program9() {
    if (data_->slots.program) {
        State& s = S(device_);
        if (s.gl.program == data_->slots.program) {
            glUseProgram(0);
            s.gl.program = 0;
        }
        glDeleteProgram(data_->slots.program);
    }
    delete data_;
}

ULONG Program9::Release() {
    if (refs_ == 0) return 0;
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT Device9::CreateProgram(ShaderObject* vs, ShaderObject* ps, const char* const* attributeNames, UINT count,
                               Program9** out, std::string* log) {
    if (out) *out = nullptr;
    if (log) log->clear();
    if (!vs || !ps || !out || vs->stage_ != ShaderStage::Vertex || ps->stage_ != ShaderStage::Pixel)
        D3D_RETURN("CreateProgram", D3DERR_INVALIDCALL, "%u attributes", count);
    if (HRESULT hr; TakeCreateFailure(testing::Kind::Program, &hr)) D3D_RETURN("CreateProgram", hr, "%u attributes", count);
    GLuint prog = Program_Link(this, vs->shader_, ps->shader_, attributeNames, count, log);
    if (!prog) D3D_RETURN("CreateProgram", D3DERR_INVALIDCALL, "%u attributes", count);
    auto* p = new Program9(this);
    p->data_->slots.program = prog;
    Program_Slots(p->data_->slots);
    ReadConstants(*p->data_, vs->source_);
    *out = p;
    D3D_RETURN("CreateProgram", D3D_OK, "%u attributes", count);
}

HRESULT Device9::SetProgram(Program9* program) {
    State& s = *s_;
    if (program) program->AddRef();
    if (s.program) s.program->Release();
    s.program = program;
    D3D_RETURN("SetProgram", D3D_OK, "%p", static_cast<void*>(program));
}

UINT Program9::ConstantCount() const { return static_cast<UINT>(data_->constants.size()); }

const ConstantDesc& Program9::Constant(UINT index) const { return data_->constants.at(index); }

int Program9::FindConstant(const char* name) const {
    for (size_t i = 0; name && i < data_->constants.size(); ++i)
        if (data_->constants[i].Name == name) return static_cast<int>(i);
    return -1;
}

namespace {
// Writes n elements of c from values already padded to whole elements.
void WriteFloats(const ConstantDesc& c, GLsizei n, const float* v) {
    switch (c.Components) {
    case 1: glUniform1fv(c.Location, n, v); break;
    case 2: glUniform2fv(c.Location, n, v); break;
    case 3: glUniform3fv(c.Location, n, v); break;
    default: glUniform4fv(c.Location, n, v); break;
    }
}
void WriteInts(const ConstantDesc& c, GLsizei n, const GLint* v) {
    switch (c.Components) {
    case 1: glUniform1iv(c.Location, n, v); break;
    case 2: glUniform2iv(c.Location, n, v); break;
    case 3: glUniform3iv(c.Location, n, v); break;
    default: glUniform4iv(c.Location, n, v); break;
    }
}

// The values for min(count / components, elements) elements, or one zero-padded element when
// fewer values than one element were given.
template <typename Out, typename In>
GLsizei Gather(const ConstantDesc& c, const In* values, UINT count, std::vector<Out>& out) {
    UINT n = std::min(count / c.Components, c.Elements);
    if (n == 0) n = 1;
    out.assign(size_t(n) * c.Components, Out{});
    for (size_t i = 0; i < out.size() && i < count; ++i) out[i] = static_cast<Out>(values[i]);
    return static_cast<GLsizei>(n);
}
} // namespace

// The vector setters: the uniform's own type decides the GL call (an int uniform given floats
// takes them converted, and the other way round).
template <typename In>
HRESULT Program9_SetVector(Program9::Data& data, Device9* device, const char* name, UINT index, const In* values, UINT count) {
    if (index >= data.constants.size() || !values || count == 0 || data.constants[index].Components > 4)
        D3D_RETURN(name, D3DERR_INVALIDCALL, "%u, %u", index, count);
    const ConstantDesc& c = data.constants[index];
    UseProgram(S(device), data.slots.program);
    if (c.IsInt) {
        std::vector<GLint> v;
        GLsizei n = Gather(c, values, count, v);
        WriteInts(c, n, v.data());
    } else {
        std::vector<float> v;
        GLsizei n = Gather(c, values, count, v);
        WriteFloats(c, n, v.data());
    }
    D3D_RETURN(name, D3D_OK, "%u, %u", index, count);
}

HRESULT Program9::SetFloat(UINT index, const float* values, UINT count) {
    return Program9_SetVector(*data_, device_, "SetFloat", index, values, count);
}

HRESULT Program9::SetInt(UINT index, const int32_t* values, UINT count) {
    return Program9_SetVector(*data_, device_, "SetInt", index, values, count);
}

HRESULT Program9::SetBool(UINT index, const BOOL* values, UINT count) {
    std::vector<int32_t> v(values ? count : 0);
    for (UINT i = 0; values && i < count; ++i) v[i] = values[i] != 0;
    return SetInt(index, values ? v.data() : nullptr, count);
}

HRESULT Program9::SetMatrix(UINT index, const float* rowMajor16, UINT count) {
    if (index >= data_->constants.size() || !rowMajor16 || count == 0 || data_->constants[index].GLType != GL_FLOAT_MAT4)
        D3D_RETURN("SetMatrix", D3DERR_INVALIDCALL, "%u, %u", index, count);
    const ConstantDesc& c = data_->constants[index];
    UseProgram(S(device_), data_->slots.program);
    // Row-major memory read as column-major is the transpose, which turns the row-vector
    // product into the shader's column-vector one.
    glUniformMatrix4fv(c.Location, static_cast<GLsizei>(std::min(count, c.Elements)), GL_FALSE, rowMajor16);
    D3D_RETURN("SetMatrix", D3D_OK, "%u, %u", index, count);
}

} // namespace host::d3d9
