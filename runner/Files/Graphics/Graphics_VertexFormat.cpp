// Graphics_VertexFormat: the format table, the format under construction and the vertex_format_
// built-ins.
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Platform/MemoryManager.h"

#include <string>

namespace {
// Table of finished formats, grown by one slot in each VertexFormat_Register; an entry's index is
// its id less VERTEX_FORMAT_BUILT.
VertexFormat** g_formats = nullptr;
int32_t g_formatCount = 0;
// The format under construction: set by vertex_format_begin, handed to the table and cleared by
// vertex_format_end, null in between.
VertexFormat* g_building = nullptr;
// The bit the next element gets: 1 after begin, doubled per element. After the 32nd element the
// shift leaves 0, which the add functions report as too many elements.
uint32_t g_nextBit = 0;

// Declaration types of element types 1..6, and declaration usages of element usages 1..14.
constexpr uint8_t kDeclType[7] = {0, 0, 1, 2, 3, 4, 5};
constexpr uint8_t kDeclUsage[15] = {0, 0, 10, 3, 5, 1, 1, 6, 6, 7, 8, 9, 11, 12, 13};
// Bytes per element type: types 1 to 4 are that many 4-byte floats, and 5 and 6 take 4 bytes.
// Index 0 is unused, so the tables index by type directly.
constexpr int32_t kTypeSize[7] = {0, 4, 8, 12, 16, 4, 4};

// Shared body of the fixed-element built-ins. The result is set to -1 first and never changed, so
// these calls answer -1 on success too. The checks run in order: argument count, a format begun,
// then a free bit.
void Add(const char* name, int32_t count, int32_t type, int32_t usage, ScriptValue* result) {
    Code_SetReal(result, -1);
    std::string prefix = std::string(name) + "(): ";
    if (count != 0) return Code_Error_ShowRuntime((prefix + "Illegal argument count").c_str(), false);
    if (!g_building) return Code_Error_ShowRuntime((prefix + "haven't started a new format.").c_str(), false);
    if (g_nextBit == 0) return Code_Error_ShowRuntime((prefix + "Too many elements").c_str(), false);
    g_building->AddElement(type, usage, g_nextBit);
    g_nextBit <<= 1;
}
} // namespace

// Types outside 1 to 6 read as 0 instead of indexing past the table.
int32_t VertexFormat_TypeSize(int32_t type) { return type >= 1 && type <= 6 ? kTypeSize[type] : 0; }

// Elements pack back to back, each starting where the vertex ended. Example: a position (type 2, 8
// bytes) then a colour (type 5, 4 bytes) gives offsets 0 and 8 and a vertex size of 12.
int32_t VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
    int32_t offset = vertexSize;
    elements = static_cast<VertexFormatElement*>(
        MM_REALLOC(elements, MemoryManager_ArraySize(size_t(elementCount) + 1, sizeof(VertexFormatElement))));
    elements[elementCount++] = {offset, type, usage, bit};
    elementMask |= bit;
    vertexSize = offset + VertexFormat_TypeSize(type);
    return vertexSize;
}

// Ids below VERTEX_FORMAT_BUILT are the batcher's own layouts and find nothing here. Clearing the
// VERTEX_FORMAT_BUILT bits gives the table index, which is checked against the count.
VertexFormat* VertexFormat_Find(int32_t id) {
    if (id < VERTEX_FORMAT_BUILT) return nullptr;
    int32_t index = id & ~VERTEX_FORMAT_BUILT;
    return index < g_formatCount ? g_formats[index] : nullptr;
}

// The table keeps the pointer from here on. The id is taken from the count before it is
// incremented, so the first format gets VERTEX_FORMAT_BUILT + 0.
VertexFormat* VertexFormat_Register(VertexFormat* format) {
    g_formats = static_cast<VertexFormat**>(
        MM_REALLOC(g_formats, MemoryManager_ArraySize(size_t(g_formatCount) + 1, sizeof(VertexFormat*))));
    format->id = VERTEX_FORMAT_BUILT + g_formatCount;
    g_formats[g_formatCount++] = format;
    return format;
}

// The buffer has one slot more than there are elements, for the closing entry. It is only needed
// while the device makes the declaration and is freed after.
void VertexFormat_BuildDeclaration(VertexFormat* format) {
    const int32_t n = format->elementCount;
    auto* decl = static_cast<gd::VertexElement*>(
        MM_ALLOC(MemoryManager_ArraySize(size_t(n) + 1, sizeof(gd::VertexElement)), true));
    // Per-usage counters, so repeated usages get rising indices: two texture-coordinate elements
    // get index 0 and 1.
    int32_t usageCount[15] = {};
    for (int32_t i = 0; i < n; ++i) {
        const VertexFormatElement& e = format->elements[i];
        // Usages outside 1 to 14 and types outside 1 to 6 are treated as 1, so the table lookups
        // stay in range.
        int32_t usage = e.usage >= 1 && e.usage <= 14 ? e.usage : 1;
        decl[i] = {0, uint16_t(e.offset), kDeclType[e.type >= 1 && e.type <= 6 ? e.type : 1], 0, kDeclUsage[usage],
                   uint8_t(usageCount[usage]++)};
    }
    // Closing entry after the last element.
    decl[n] = {0xFF, 0, 17, 0, 0, 0};
    gd::VertexDeclaration* made = nullptr;
    // On failure `made` stays null, and the format keeps a null declaration.
    gd::device->CreateVertexDeclaration(decl, &made);
    format->declaration = made;
    MemoryManager_Free(decl);
}

// Unknown ids give a stride of 0.
int32_t VertexFormat_Stride(int32_t id) {
    const VertexFormat* f = VertexFormat_Find(id);
    return f ? f->vertexSize : 0;
}

// An unknown id makes a null declaration current.
void VertexFormat_SetDeclaration(int32_t id) {
    const VertexFormat* f = VertexFormat_Find(id);
    gd::device->SetVertexDeclaration(f ? f->declaration : nullptr);
}

int32_t VertexFormat_Count() { return g_formatCount; }

// Only one format can be under construction, so a second begin before end is refused and the first
// is kept.
void F_VertexFormatBegin(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Code_SetReal(result, -1);
    if (count != 0) return Code_Error_ShowRuntime("vertex_format_begin(): Illegal argument count", false);
    if (g_building)
        return Code_Error_ShowRuntime("vertex_format_begin(): Can't start a new format, still creating another one.",
                                      false);
    // Element bits start at 1 for the first element.
    g_building = new VertexFormat;
    g_nextBit = 1;
}

void F_VertexFormatAddPosition(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Add("vertex_format_add_position", count, 2, 1, result);
}
void F_VertexFormatAddPosition3D(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Add("vertex_format_add_position_3d", count, 3, 1, result);
}
void F_VertexFormatAddColour(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Add("vertex_format_add_colour", count, 5, 2, result);
}
void F_VertexFormatAddNormal(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Add("vertex_format_add_normal", count, 3, 3, result);
}
void F_VertexFormatAddTextcoord(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Add("vertex_format_add_textcoord", count, 2, 4, result);
}

// A kind mismatch in the arguments only reports an error; the count, the begun format and the free
// bit still decide whether the element is added.
void F_VertexFormatAddCustom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (count != 2 || !args) return Code_Error_ShowRuntime("vertex_format_add_custom(): Illegal argument count", false);
    // A wrong kind is reported, and the checks go on with the numbers the values hold.
    if (!Code_ArgIsReal(args[0]) || !Code_ArgIsReal(args[1]))
        Code_Error_ShowRuntime("vertex_format_add_custom(): incorrect formats.", false);
    if (!g_building)
        return Code_Error_ShowRuntime("vertex_format_add_custom(): haven't started a new format.", false);
    if (g_nextBit == 0) return Code_Error_ShowRuntime("vertex_format_add_custom(): Too many elements", false);
    // The numbers are truncated before the range checks, so 2.9 is taken as type 2.
    int32_t type = Code_TruncToInt(args[0].real), usage = Code_TruncToInt(args[1].real);
    if (type < 1 || type > 6) return Code_Error_ShowRuntime("vertex_format_add_custom(): illegal types", false);
    if (usage < 1 || usage > 14) return Code_Error_ShowRuntime("vertex_format_add_custom(): illegal usage", false);
    g_building->AddElement(type, usage, g_nextBit);
    g_nextBit <<= 1;
}

// A format with no elements is accepted too, with a vertex size of 0.
void F_VertexFormatEnd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Code_SetReal(result, -1);
    if (count != 0) return Code_Error_ShowRuntime("vertex_format_end(): Illegal argument count", false);
    if (!g_building)
        return Code_Error_ShowRuntime("vertex_format_end(): Can't end format, you haven't started one yet.", false);
    // Registration comes before the declaration is built, so the format has its id even when the
    // device makes no declaration.
    VertexFormat* f = VertexFormat_Register(g_building);
    VertexFormat_BuildDeclaration(f);
    Code_SetReal(result, f->id);
    // Resetting the bit to 0 goes with the cleared format; a later add reports the missing begin
    // first.
    g_building = nullptr;
    g_nextBit = 0;
}

void VertexFormat_RegisterFunctions() {
    static const BuiltinRegistration table[] = {
        {"vertex_format_begin", F_VertexFormatBegin, 0},
        {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
        {"vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0},
        {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
        {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
        {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
        {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
        {"vertex_format_end", F_VertexFormatEnd, 0},
    };
    Code_Function_AddAll(table);
}
