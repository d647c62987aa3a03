// Graphics_3D_Model: the model table, model commands, the model file and drawing through the
// graphics recorder.
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_3DBuilder.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Table of models indexed by id; a destroyed model leaves a null slot that the next create reuses,
// so g_modelCount counts slots in use or freed, and g_modelCapacity grows 16 slots at a time.
CModel3D** g_models = nullptr;
int32_t g_modelCount = 0, g_modelCapacity = 0;

// The first line of a model file must be exactly this number written as text; Text writes it and
// LoadText refuses anything else.
constexpr int32_t kVersion = 100;

// Commands whose vertices take the drawing colour: without one of them the recording keeps no
// colour of its own.
bool TakesDrawingColour(int32_t type) { return type == 2 || type == 4 || type == 6 || type == 8 || (type >= 10 && type <= 15); }

// One line of the model file parsed as "%d %f %f ... %f" would parse it: fields are read in
// order until one does not parse, and the fields after it keep what they held.
void ParseLine(const char* p, const char* end, int32_t* type, float values[10]) {
    // The range is copied into its own string because the file bytes have no terminator at the
    // line end, and strtoll and strtof would otherwise read on into the next line.
    std::string line(p, end);
    const char* s = line.c_str();
    char* next = nullptr;
    long long t = std::strtoll(s, &next, 10);
    // A line that does not start with an integer changes nothing, so the command added for it
    // repeats the previous line's type and values.
    if (next == s) return;
    *type = t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : int32_t(t);
    for (int i = 0; i < 10; ++i) {
        s = next;
        // strtof skips the spaces before each field; when fewer than ten fields parse, the later
        // slots keep what the previous line left in values.
        float f = std::strtof(s, &next);
        if (next == s) return;
        values[i] = f;
    }
}
} // namespace

// Integer slots are the colour of the colour vertex forms, the closed flag and steps of cylinder
// and cone, and the steps of the ellipsoid; for example type 5 is x, y, z, u, v, colour (slot 5),
// alpha.
bool Model_IsIntegerValue(int32_t type, int32_t index) {
    switch (type) {
    case 3: return index == 3;
    case 5: return index == 5;
    case 7: return index == 6;
    case 9: return index == 8;
    case 11:
    case 12: return index == 8 || index == 9;
    case 13: return index == 8;
    default: return false;
    }
}

// The array starts at 32 pointers and doubles when full (the 33rd command grows it to 64);
// recordings already made are not touched, so a texture drawn before this command keeps replaying
// what was recorded then.
void CModel3D::AddCommand(int32_t type, const ModelValue values[10]) {
    if (count_ == capacity_) {
        const int32_t capacity = count_ == 0 ? 32 : count_ * 2;
        commands_ = static_cast<ModelCommand**>(
            MM_REALLOC(commands_, MemoryManager_ArraySize(size_t(capacity), sizeof(ModelCommand*))));
        capacity_ = capacity;
    }
    auto* c = new ModelCommand;
    c->type = type;
    for (int i = 0; i < 10; ++i) c->values[i] = values[i];
    commands_[count_++] = c;
}

// Commands are freed one by one before their array, then each recording is freed and deleted while
// walking the next links, so a later Draw records afresh.
void CModel3D::Clear() {
    for (int32_t i = 0; i < count_; ++i) delete commands_[i];
    MemoryManager_Free(commands_);
    commands_ = nullptr;
    count_ = capacity_ = 0;
    while (first_) {
        GraphicsRecorder* next = first_->next;
        first_->Free();
        delete first_;
        first_ = next;
    }
    last_ = nullptr;
    recordings_ = 0;
}

std::string CModel3D::Text() const {
    // Lines end in CR LF, as the files made on other systems do, so model files are the same
    // bytes wherever they were written; the reader takes either.
    std::string text = std::to_string(kVersion) + "\r\n" + std::to_string(count_) + "\r\n";
    char field[64];
    for (int32_t i = 0; i < count_; ++i) {
        const ModelCommand& c = *commands_[i];
        text += std::to_string(c.type);
        for (int32_t v = 0; v < 10; ++v) {
            // Integer slots are printed as floats too, for example colour 255 becomes "
            // 255.0000", and LoadText truncates them back to integers.
            const double x = Model_IsIntegerValue(c.type, v) ? double(c.values[v].i) : double(c.values[v].f);
            std::snprintf(field, sizeof field, " %10.4f", x);
            text += field;
        }
        text += "\r\n";
    }
    return text;
}

bool CModel3D::Save(const char* name) const {
    const std::string text = Text();
    // The writer takes an int32_t size, so text longer than that is refused rather than written
    // short.
    if (text.size() > size_t(INT32_MAX)) return false;
    return LoadSave_WriteFile(name, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// Clearing comes first, so a file that cannot be read leaves the model empty and returns false.
bool CModel3D::Load(const char* path) {
    Clear();
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadFile(path, &size);
    if (!data) return false;
    const bool ok = LoadText(reinterpret_cast<const char*>(data), size);
    MemoryManager_Free(data);
    return ok;
}

bool CModel3D::LoadText(const char* text, int32_t size) {
    Clear();
    const char* p = text;
    // A negative size is read as empty text, which fails the version check.
    const char* end = text + (size > 0 ? size : 0);
    // The next line that is not empty, or false at the end of the text.
    auto nextLine = [&](const char** from, const char** to) {
        // A zero byte counts as a line break, so text padded with zeros still parses and the
        // padding is skipped like empty lines.
        auto isBreak = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        while (p < end && isBreak(*p)) ++p;
        if (p >= end) return false;
        *from = p;
        while (p < end && !isBreak(*p)) ++p;
        *to = p;
        return true;
    };
    const char *a, *b;
    // The version line must match with nothing around it; "100 " with a trailing space fails and
    // leaves the model empty.
    if (!nextLine(&a, &b) || std::string(a, b) != std::to_string(kVersion)) return false;
    int64_t count = 0;
    // A missing or unparsable count line leaves count at 0, and a negative count reads nothing;
    // either way the load still succeeds with no commands.
    if (nextLine(&a, &b)) {
        const std::string line(a, b);
        count = std::strtoll(line.c_str(), nullptr, 10);
    }
    // The count says how many lines to read, but the text decides how many there are.
    int32_t type = 0;
    // type and values live outside the loop so a short or broken line inherits the fields of the
    // line before it.
    float values[10] = {};
    // Reading stops at the stated count or at the end of the text, whichever comes first; lines
    // after the count are ignored.
    for (int64_t n = 0; n < count && nextLine(&a, &b); ++n) {
        ParseLine(a, b, &type, values);
        ModelValue v[10];
        for (int i = 0; i < 10; ++i) {
            // Integer slots are truncated, so "255.0000" gives 255 and "3.9" gives 3.
            if (Model_IsIntegerValue(type, i)) v[i].i = Code_TruncToInt(values[i]);
            else v[i].f = values[i];
        }
        AddCommand(type, v);
    }
    return true;
}

void CModel3D::Draw(float x, float y, float z, int32_t texture) {
    // Bit 0 is cleared so the drawing colour can never equal 1, the value that marks a recording
    // with no drawing-colour vertices.
    const uint32_t colour = Graphics_GetColourARGB() & ~1u;
    GraphicsRecorder* r = first_;
    while (r && r->texture != texture) r = r->next;
    if (r) {
        // A recording that took the drawing colour is recoloured only when the colour differs from
        // the one it holds; a recording marked 1 keeps its own vertex colours.
        if (r->recordedColour != 1 && r->recordedColour != colour) r->Recolour(colour);
    } else {
        r = new GraphicsRecorder;
        r->recordedColour = colour;
        r->texture = texture;
        r->deviceTexture = Texture_FromHandle(texture, nullptr);
        r->previous = last_;
        (last_ ? last_->next : first_) = r;
        last_ = r;
        ++recordings_;
        // While this is set, the builder's vertices go to the recorder instead of the vertex
        // batch.
        GraphicsRecorder_Active = r;
        bool drawingColour = false;
        for (int32_t i = 0; i < count_; ++i) {
            const ModelCommand& c = *commands_[i];
            const ModelValue* v = c.values;
            drawingColour = drawingColour || TakesDrawingColour(c.type);
            switch (c.type) {
            // The primitive kind is stored as a float and rounded back here; the texture always
            // comes from Draw, never from the command.
            case 0: Graphics3D_PrimitiveBegin(Code_RoundDouble(v[0].f), texture); break;
            case 1: Graphics3D_PrimitiveEnd(); break;
            case 2: Graphics3D_Vertex(v[0].f, v[1].f, v[2].f); break;
            case 3: Graphics3D_VertexColour(v[0].f, v[1].f, v[2].f, v[3].i, v[4].f); break;
            case 4: Graphics3D_VertexTexture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f); break;
            case 5: Graphics3D_VertexTextureColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].i, v[6].f); break;
            case 6: Graphics3D_VertexNormal(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f); break;
            case 7: Graphics3D_VertexNormalColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].i, v[7].f); break;
            case 8:
                Graphics3D_VertexNormalTexture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
                break;
            case 9:
                Graphics3D_VertexNormalTextureColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f,
                                                     v[8].i, v[9].f);
                break;
            // Shapes get the texture given to Draw, as no command stores one.
            case 10: Graphics3D_DrawBlock(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f); break;
            case 11:
                Graphics3D_DrawCylinder(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                                        v[8].i != 0, v[9].i);
                break;
            case 12:
                Graphics3D_DrawCone(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                                    v[8].i != 0, v[9].i);
                break;
            case 13:
                Graphics3D_DrawEllipsoid(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                                         v[8].i);
                break;
            case 14: Graphics3D_DrawWall(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f); break;
            case 15: Graphics3D_DrawFloor(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f); break;
            default: break;
            }
        }
        // 1 marks that no command took the drawing colour, which tells the recolour test above to
        // leave this recording alone.
        if (!drawingColour) r->recordedColour = 1;
        // Cleared before replay so drawing outside a model goes back to the vertex batch.
        GraphicsRecorder_Active = nullptr;
    }
    // Replay runs on both paths, so the first draw shows the model as well as recording it.
    r->Replay(x, y, z);
}

CModel3D* Model_Find(double id) {
    // The id is rounded, so 1.2 finds model 1; negative ids, ids past the table and destroyed
    // slots give null.
    const int32_t i = Code_RoundDouble(id);
    return i >= 0 && i < g_modelCount ? g_models[i] : nullptr;
}

// ---- Built-ins -------------------------------------------------------------------------------

namespace {
// A command from the arguments after the model: integers rounded (closed flags set at 0.5),
// the rest as floats.
void AddFrom(ScriptValue* result, int32_t count, ScriptValue* args, int32_t need, int32_t type) {
    // need counts the model id as well, so need - 1 values are taken from args[1] on and the rest
    // stay zero; d3d_model_vertex with need 4 fills slots 0 to 2.
    if (!Code_ArgsGiven(result, count, args, need)) return;
    CModel3D* m = Model_Find(args[0].real);
    if (!m) return;
    ModelValue v[10] = {};
    for (int32_t i = 0; i + 1 < need && i < 10; ++i) {
        const ScriptValue& a = args[i + 1];
        // Type 0 holds the primitive kind, rounded here but stored as a float.
        if (!Model_IsIntegerValue(type, i)) v[i].f = type == 0 ? float(Code_RoundDouble(a.real)) : Code_ArgFloat(a);
        else if ((type == 11 || type == 12) && i == 8) v[i].i = Code_ArgFlag(a) ? 1 : 0;
        else v[i].i = Code_RoundDouble(a.real);
    }
    m->AddCommand(type, v);
}

// Save and load need a numeric id and a non-null string name.
bool NameArguments(const ScriptValue* args) { return Code_ArgIsReal(args[0]) && Code_ArgIsString(args[1]) && args[1].str; }
} // namespace

void F_D3DModelCreate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 0)) return;
    int32_t id = 0;
    while (id < g_modelCount && g_models[id]) ++id;
    if (id == g_modelCount) {
        if (g_modelCount == g_modelCapacity) {
            g_modelCapacity += 16;
            g_models = static_cast<CModel3D**>(
                MM_REALLOC(g_models, MemoryManager_ArraySize(size_t(g_modelCapacity), sizeof(CModel3D*))));
        }
        ++g_modelCount;
    }
    g_models[id] = new CModel3D;
    Code_SetReal(result, id);
}

void F_D3DModelDestroy(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    CModel3D* m = Model_Find(args[0].real);
    if (!m) return;
    // The slot is emptied before the delete, whose destructor clears the commands and recordings,
    // and becomes free for the next create.
    g_models[Code_RoundDouble(args[0].real)] = nullptr;
    delete m;
}

void F_D3DModelClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (CModel3D* m = Model_Find(args[0].real)) m->Clear();
}

void F_D3DModelSave(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // -1 is set before the argument checks, so a bad name or an unknown id also leaves -1.
    Code_SetReal(result, -1);
    if (!NameArguments(args)) return;
    if (const CModel3D* m = Model_Find(args[0].real)) m->Save(args[1].str);
}

void F_D3DModelLoad(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // Results are -1 for bad arguments, 0 for no file and 1 for a file found, even when the id
    // names no model or the file holds no model.
    if (!NameArguments(args)) return (void)Code_SetReal(result, -1);
    const char* name = args[1].str;
    char path[1024];
    bool found = true;
    // The save area is checked before the bundle, so a saved file hides a bundled file of the same
    // name.
    if (LoadSave_SaveFileExists(name)) LoadSave_MapToSaveArea(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name)) LoadSave_MapToBundle(path, sizeof path, name);
    else found = false;
    Code_SetReal(result, found ? 1 : 0);
    if (!found) {
        TraceConsole->Output("d3d_model_load - unable to find file %s\n", name);
        return;
    }
    if (CModel3D* m = Model_Find(args[0].real)) m->Load(path);
}

void F_D3DModelDraw(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    if (CModel3D* m = Model_Find(args[0].real))
        m->Draw(Code_ArgFloat(args[1]), Code_ArgFloat(args[2]), Code_ArgFloat(args[3]), Code_RoundDouble(args[4].real));
}

// N is the script argument count including the model id, and matches the count each name is
// registered with below.
#define MODEL_COMMAND(NAME, N, TYPE)                                                                                 \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        AddFrom(result, count, args, N, TYPE);                                                                       \
    }
MODEL_COMMAND(F_D3DModelPrimitiveBegin, 2, 0)
MODEL_COMMAND(F_D3DModelPrimitiveEnd, 1, 1)
MODEL_COMMAND(F_D3DModelVertex, 4, 2)
MODEL_COMMAND(F_D3DModelVertexColour, 6, 3)
MODEL_COMMAND(F_D3DModelVertexTexture, 6, 4)
MODEL_COMMAND(F_D3DModelVertexTextureColour, 8, 5)
MODEL_COMMAND(F_D3DModelVertexNormal, 7, 6)
MODEL_COMMAND(F_D3DModelVertexNormalColour, 9, 7)
MODEL_COMMAND(F_D3DModelVertexNormalTexture, 9, 8)
MODEL_COMMAND(F_D3DModelVertexNormalTextureColour, 11, 9)
MODEL_COMMAND(F_D3DModelBlock, 9, 10)
MODEL_COMMAND(F_D3DModelCylinder, 11, 11)
MODEL_COMMAND(F_D3DModelCone, 11, 12)
MODEL_COMMAND(F_D3DModelEllipsoid, 10, 13)
MODEL_COMMAND(F_D3DModelWall, 9, 14)
MODEL_COMMAND(F_D3DModelFloor, 9, 15)
#undef MODEL_COMMAND

void Model_RegisterFunctions() {
    // The "color" and "colour" spellings register the same function with the same argument count.
    static const BuiltinRegistration table[] = {
        {"d3d_model_create", F_D3DModelCreate, 0},
        {"d3d_model_destroy", F_D3DModelDestroy, 1},
        {"d3d_model_clear", F_D3DModelClear, 1},
        {"d3d_model_save", F_D3DModelSave, 2},
        {"d3d_model_load", F_D3DModelLoad, 2},
        {"d3d_model_draw", F_D3DModelDraw, 5},
        {"d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2},
        {"d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1},
        {"d3d_model_vertex", F_D3DModelVertex, 4},
        {"d3d_model_vertex_color", F_D3DModelVertexColour, 6},
        {"d3d_model_vertex_colour", F_D3DModelVertexColour, 6},
        {"d3d_model_vertex_texture", F_D3DModelVertexTexture, 6},
        {"d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8},
        {"d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8},
        {"d3d_model_vertex_normal", F_D3DModelVertexNormal, 7},
        {"d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9},
        {"d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9},
        {"d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11},
        {"d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11},
        {"d3d_model_block", F_D3DModelBlock, 9},
        {"d3d_model_cylinder", F_D3DModelCylinder, 11},
        {"d3d_model_cone", F_D3DModelCone, 11},
        {"d3d_model_ellipsoid", F_D3DModelEllipsoid, 10},
        {"d3d_model_wall", F_D3DModelWall, 9},
        {"d3d_model_floor", F_D3DModelFloor, 9},
    };
    Code_Function_AddAll(table);
}
