// Graphics_ShaderFunctions: the shader built-ins, the texture-stage and texel-size built-ins.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/TextureM.h"

#include <cmath>
#include <vector>

namespace {
// Every error report in these built-ins goes through Code_Error_ShowRuntime with false as its
// second argument, using these texts or a per-function count text.
const char* const kBadType = "Illegal argument type";
const char* const kBadHandle = "Illegal shader handle";
const char* const kBadArrayCount = "Illegal array count";

// A handle or an index from a real, towards zero.
int32_t Handle(const ScriptValue& v) { return Code_TruncToInt(v.real); }

// The shader an argument names, reporting a bad one; null then.
ShaderEntry* ShaderArg(const ScriptValue& v) {
    // Handle truncates, so 2.9 names shader 2 and -0.7 names shader 0.
    ShaderEntry* e = Shader_Get(Handle(v));
    if (!e) Code_Error_ShowRuntime(kBadHandle, false);
    return e;
}

// Drawing so far goes out, and a shader set since is applied, before a uniform is written.
void BeforeUniformWrite() {
    // The flush sends vertices batched under the old uniform values before they change; applying a
    // pending shader first makes the write land on the shader that was set since.
    Graphics_FlushBatch();
    if (Shader_Dirty()) Shader_Apply();
}

void F_ShaderSet(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The result is -1 on every path.
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "r", "shader_set: Illegal argument count")) return;
    int32_t index = Handle(args[0]);
    ShaderEntry* e = nullptr;
    // -1 leaves e null, so shader_set(-1) clears the pending shader just as shader_reset does; any
    // other handle that Shader_Get does not know is reported and leaves the pending shader as it
    // was.
    if (index != -1 && !(e = Shader_Get(index))) {
        Code_Error_ShowRuntime(kBadHandle, false);
        return;
    }
    Shader_SetPending(e);
    // Shader_Apply runs only when Shader_Dirty reports a pending change.
    if (Shader_Dirty()) Shader_Apply();
}

void F_ShaderReset(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "", "shader_set: Illegal argument count")) return;
    // The batch is flushed before the shader is dropped, so geometry queued while it was set is
    // still drawn with it.
    Graphics_FlushBatch();
    Shader_SetPending(nullptr);
    if (Shader_Dirty()) Shader_Apply();
}

void F_ShaderIsCompiled(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The result is 0 for a bad argument or handle, and 1 only for a known shader whose HasError
    // is false.
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argc, args, "r", "shader_set: Illegal argument count")) return;
    if (ShaderEntry* e = ShaderArg(args[0])) Code_SetReal(result, e->HasError() ? 0 : 1);
}

// Shared by the uniform and sampler lookups: a real handle, then a string name; the result stays
// -1 on any failure, otherwise it is whatever the find call returns.
void Lookup(ScriptValue* result, int32_t argc, ScriptValue* args, const char* countText, bool sampler) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "rs", countText)) return;
    ShaderEntry* e = ShaderArg(args[0]);
    if (!e) return;
    const char* name = Code_ArgText(args[1]);
    if (!name) return;
    Code_SetReal(result, sampler ? Shader_FindSampler(e, name) : Shader_FindUniform(e, name));
}

void F_ShaderGetUniform(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Lookup(result, argc, args, "shader_get_uniform: Illegal argument count", false);
}

void F_ShaderGetSamplerIndex(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Lookup(result, argc, args, "shader_get_sampler_index: Illegal argument count", true);
}

// shader_set_uniform_f and _i: the uniform, then one to four reals; the missing values are 0.
void SetSingle(ScriptValue* result, int32_t argc, ScriptValue* args, const char* countText, bool integer) {
    Code_SetReal(result, -1);
    // The count is checked here, not by Code_ArgsCheck, because it varies: the uniform plus one to
    // four values, so argc runs from 2 to 5.
    if (argc < 2 || argc > 5 || !args) {
        Code_Error_ShowRuntime(countText, false);
        return;
    }
    // Every argument, the uniform handle included, must be a real; one wrong argument stops the
    // call before anything is flushed or written.
    for (int32_t i = 0; i < argc; ++i)
        if (!Code_ArgIsReal(args[i])) {
            Code_Error_ShowRuntime(kBadType, false);
            return;
        }
    BeforeUniformWrite();
    int32_t constant = Handle(args[0]);
    if (integer) {
        // Zero-filled, and 4 values are always sent: shader_set_uniform_f(u, 0.5, 2) writes {0.5,
        // 2, 0, 0}.
        int32_t v[4] = {};
        // Integer values truncate towards zero: 2.7 gives 2 and -2.7 gives -2.
        for (int32_t i = 1; i < argc; ++i) v[i - 1] = Code_TruncToInt(args[i].real);
        Shader_SetUniformI(constant, 4, v);
    } else {
        float v[4] = {};
        for (int32_t i = 1; i < argc; ++i) v[i - 1] = float(args[i].real);
        Shader_SetUniformF(constant, 4, v);
    }
}

void F_ShaderSetUniformF(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetSingle(result, argc, args, "shader_set_uniform_f: Illegal argument count", false);
}

void F_ShaderSetUniformI(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetSingle(result, argc, args, "shader_set_uniform_i: Illegal argument count", true);
}

// The first row of an array argument cut to whole groups of `group` values, read as reals
// (other kinds give 0); false, reporting the count, when not one group is there.
bool ArrayValues(const ScriptValue& v, int32_t group, std::vector<double>* out) {
    out->clear();
    const ArrayRef* a = v.arr;
    // A null array, one with no rows or one with a null row list counts as length 0.
    int32_t length = a && a->rowCount > 0 && a->rows ? a->rows[0].length : 0;
    // Cuts to whole groups: 10 values in groups of 4 keep 8; 3 values leave 0, which is reported.
    length -= length % group;
    if (length <= 0) {
        Code_Error_ShowRuntime(kBadArrayCount, false);
        return false;
    }
    for (int32_t i = 0; i < length; ++i) {
        const ScriptValue& item = a->rows[0].items[i];
        // Items that are not reals become 0 rather than stopping the call.
        out->push_back(Code_ArgIsReal(item) ? item.real : 0.0);
    }
    return true;
}

void SetArray(ScriptValue* result, int32_t argc, ScriptValue* args, bool integer) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "rv")) return;
    if (!Code_ArgIsArray(args[1])) {
        Code_Error_ShowRuntime(kBadType, false);
        return;
    }
    // The flush and shader apply run before the array is checked, so a rejected array still
    // flushes the batch.
    BeforeUniformWrite();
    std::vector<double> values;
    // Uniform arrays go in groups of 4: an array of 6 values sends only the first 4.
    if (!ArrayValues(args[1], 4, &values)) return;
    int32_t constant = Handle(args[0]);
    if (integer) {
        std::vector<int32_t> v;
        for (double x : values) v.push_back(Code_TruncToInt(x));
        // The count passed is the number of values, not of groups.
        Shader_SetUniformIArray(constant, v.data(), int32_t(v.size()));
    } else {
        std::vector<float> v(values.begin(), values.end());
        Shader_SetUniformFArray(constant, v.data(), int32_t(v.size()));
    }
}

void F_ShaderSetUniformFArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetArray(result, argc, args, false);
}

void F_ShaderSetUniformIArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetArray(result, argc, args, true);
}

void F_ShaderSetUniformMatrix(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "r", nullptr, kBadType)) return;
    BeforeUniformWrite();
    // The only argument is the uniform; the matrix sent is the one held in frame slot 2.
    Shader_SetUniformMatrices(Handle(args[0]), 1, &Graphics_Frame.slots[2].m[0][0]);
}

void F_ShaderSetUniformMatrixArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "rv", "shader_set_uniform_matrix: Illegal argument count")) return;
    if (!Code_ArgIsArray(args[1])) {
        Code_Error_ShowRuntime(kBadType, false);
        return;
    }
    BeforeUniformWrite();
    std::vector<double> values;
    // Groups of 16: 40 values keep 32, sent as 2 matrices; fewer than 16 is reported.
    if (!ArrayValues(args[1], 16, &values)) return;
    std::vector<float> v(values.begin(), values.end());
    Shader_SetUniformMatrices(Handle(args[0]), int32_t(v.size() / 16), v.data());
}

void F_ShadersAreSupported(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argc, args, "", "shaders_are_supported: Illegal argument count")) return;
    Code_SetReal(result, Graphics_ShadersSupported() ? 1 : 0);
}

// The texture a handle names for the texture-stage built-ins: a texture id in use, a page
// item's page, or none (-1 and unknown handles). A small number that names no texture is
// taken for a sprite or background index and reported with badText; false then.
bool StageTexture(const ScriptValue& v, const char* badText, TextureM** out) {
    int32_t handle = Handle(v);
    *out = Texture_FromHandle(handle, nullptr);
    // A handle with no texture is an error only below 2048 and not -1: 5 is reported, while 5000
    // returns true with a null texture.
    if (!*out && handle != -1 && handle < 2048) {
        Code_Error_ShowRuntime(badText, false);
        return false;
    }
    return true;
}

void F_TextureSetStage(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argc, args, "rr", "texture_set_stage: Illegal argument count")) return;
    TextureM* t;
    if (!StageTexture(args[1], "texture_set_stage: illegal texture provided, This looks like a sprite or background ID.",
                      &t))
        return;
    int32_t stage = Handle(args[0]);
    // Stages 0 through 8 are accepted; any other stage returns with the result still -1 and no
    // report.
    if (stage < 0 || stage > 8) return;
    // An unknown handle other than -1 binds nothing.
    if (!t && Handle(args[1]) != -1) return;
    Graphics_FlushBatch();
    // For handle -1 the texture is null, so null is what Texture_Bind receives for that stage.
    Texture_Bind(stage, t);
}

void TexelSize(ScriptValue* result, int32_t argc, ScriptValue* args, const char* badText, bool height) {
    bool given = Code_ArgsGiven(result, argc, args, 1);
    // Set after the argument check, so 1 is the result of every failure, a missing texture
    // included.
    Code_SetReal(result, 1);
    TextureM* t;
    if (!given) return;
    if (!StageTexture(args[0], badText, &t) || !t) return;
    // The texel size is one over the side in pixels: a 256-wide texture gives 0.00390625.
    Code_SetReal(result, 1.0 / double(height ? t->Height() : t->Width()));
}

void F_TextureGetTexelWidth(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    TexelSize(result, argc, args,
              "texture_get_texel_width: illegal texture provided, This looks like a sprite or background ID.", false);
}

void F_TextureGetTexelHeight(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    TexelSize(result, argc, args,
              "texture_get_texel_height: illegal texture provided, This looks like a sprite or background ID.", true);
}
} // namespace

void Shader_RegisterFunctions() {
    // Each entry pairs the script name with its function and an argument count; -1 marks the two
    // built-ins whose count varies and is checked in SetSingle.
    static const BuiltinRegistration kFunctions[] = {
        {"shader_set", F_ShaderSet, 1},
        {"shader_reset", F_ShaderReset, 0},
        {"shader_is_compiled", F_ShaderIsCompiled, 1},
        {"shader_get_uniform", F_ShaderGetUniform, 2},
        {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
        {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
        {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
        {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
        {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
        {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
        {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
        {"shaders_are_supported", F_ShadersAreSupported, 0},
        {"texture_set_stage", F_TextureSetStage, 2},
        {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
        {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
    };
    Code_Function_AddAll(kFunctions);
}
