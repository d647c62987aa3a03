// Buffer_Vertex: the buffer table, the vertex builder and the vertex_ built-ins.
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace {
// The buffer table: an id is an index into it, and a null slot is free. It only grows, by
// doubling, so ids stay valid until their buffer is deleted.
VertexBuffer** g_buffers = nullptr;
int32_t g_slots = 0;

// The largest buffer a script may ask for: past it a size is refused rather than allocated.
constexpr double kMaxBufferBytes = 1024.0 * 1024 * 1024;

// Every refusal goes through here; callers return right after it, so a refused call writes
// nothing.
void Fatal(const char* text) { Code_Error_ShowRuntime(text, true); }

// Device copies go before a reset; an earlier hook still runs.
void (*g_nextResetHook)() = nullptr;
// Device copies are dropped first, then the hook that was installed before this one runs, keeping
// the chain intact.
void FreeForReset() {
    VertexBuffer_ReleaseDeviceCopies();
    if (g_nextResetHook) g_nextResetHook();
}
// Evaluated during static initialisation: the comma expression saves the current hook and installs
// FreeForReset in its place.
const bool g_resetHookSet =
    (g_nextResetHook = Graphics_FreeDeviceResourcesHook, Graphics_FreeDeviceResourcesHook = FreeForReset, true);

// Nulling the pointer after deletion is what lets a later submit see that a frozen buffer must be
// rebuilt.
void DropDeviceCopy(VertexBuffer* b) {
    if (!b->deviceCopy) return;
    b->deviceCopy->Release();
    delete b->deviceCopy;
    b->deviceCopy = nullptr;
}

// The buffer an argument names, or null.
VertexBuffer* Named(const ScriptValue& v) { return VertexBuffer_Get(Code_TruncToInt(v.real)); }
} // namespace

// Returns at once when no vertex_begin is active. Otherwise it grows the block to capacity plus
// half of it plus one vertex. For example, with capacity 256, vertex size 24 and writeOffset 240,
// 264 exceeds 256, so the new size is 256+128+24=408. A size past 32 bits goes to
// MemoryManager_OutOfMemory instead.
void VertexBuffer::Reserve() {
    if (!buildingFormat) return;
    uint32_t size = uint32_t(buildingFormat->vertexSize);
    if (uint64_t(writeOffset) + size <= capacity) return;
    uint64_t grown = uint64_t(capacity) + capacity / 2 + size;
    if (grown > 0xFFFFFFFFu) MemoryManager_OutOfMemory();
    data = static_cast<uint8_t*>(MM_REALLOC(data, grown));
    capacity = uint32_t(grown);
}

// Scans the format's elements in order for one of this type (and usage, unless usage is 0) whose
// bit is not yet set. Matching elements already written are skipped and only pick the error text.
// When the mask reaches the format's elementMask, the vertex is complete: the mask clears, the
// count rises and writeOffset moves one vertex on. The returned address was taken before that
// move, so it still lies in the finished vertex.
uint8_t* VertexBuffer::NextElement(int32_t usage, int32_t type) {
    const VertexFormat* f = buildingFormat;
    bool written = false;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        if (writtenMask & e.bit) {
            written = true;
            continue;
        }
        uint8_t* at = data + writeOffset + e.offset;
        writtenMask |= e.bit;
        if (writtenMask == f->elementMask) {
            writtenMask = 0;
            ++vertexCount;
            writeOffset += uint32_t(f->vertexSize);
        }
        return at;
    }
    Fatal(written ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                  : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

// Takes the lowest free slot, so a deleted id is handed out again. A full table grows to 32 slots
// first, then doubles, and the new slots are nulled so they read as free. The data block is
// zero-filled and sized exactly as asked.
int32_t VertexBuffer_Create(uint32_t size) {
    int32_t id = 0;
    while (id < g_slots && g_buffers[id]) ++id;
    if (id == g_slots) {
        int32_t slots = g_slots == 0 ? 32 : g_slots * 2;
        g_buffers = static_cast<VertexBuffer**>(
            MM_REALLOC(g_buffers, MemoryManager_ArraySize(size_t(slots), sizeof(VertexBuffer*))));
        for (int32_t i = g_slots; i < slots; ++i) g_buffers[i] = nullptr;
        g_slots = slots;
    }
    auto* b = new VertexBuffer;
    b->data = static_cast<uint8_t*>(MM_ALLOC(size, true));
    b->capacity = size;
    g_buffers[id] = b;
    return id;
}

VertexBuffer* VertexBuffer_Get(int32_t id) { return id >= 0 && id < g_slots ? g_buffers[id] : nullptr; }

// False for an id with no buffer. The slot becomes free for the next Create.
bool VertexBuffer_Delete(int32_t id) {
    VertexBuffer* b = VertexBuffer_Get(id);
    if (!b) return false;
    MemoryManager_Free(b->data);
    DropDeviceCopy(b);
    delete b;
    g_buffers[id] = nullptr;
    return true;
}

void VertexBuffer_ReleaseDeviceCopies() {
    for (int32_t i = 0; i < g_slots; ++i)
        if (g_buffers[i]) DropDeviceCopy(g_buffers[i]);
}

// The device copy holds vertexCount vertices of the finished format, filled from the writeOffset
// bytes written. frozen is set even when no copy is made. Any earlier copy is not dropped here, so
// callers do that first.
void VertexBuffer_Freeze(VertexBuffer* b) {
    // Empty contents need no device copy: they draw nothing.
    if (b->vertexCount > 0 && b->finishedFormat && b->finishedFormat->vertexSize > 0) {
        auto* copy = new DeviceVertexBuffer;
        copy->Create(b->finishedFormat->id, b->vertexCount, 0);
        copy->Update(b->data, int32_t(b->writeOffset));
        b->deviceCopy = copy;
    }
    b->frozen = 1;
}

// ---- Built-ins -------------------------------------------------------------------------------

namespace {
// The result becomes the new id.
int32_t CreateBuffer(ScriptValue* result, uint32_t size) {
    int32_t id = VertexBuffer_Create(size);
    Code_SetReal(result, id);
    return id;
}

bool AllReals(int32_t count, const ScriptValue* args) {
    for (int32_t i = 0; i < count; ++i)
        if (!Code_ArgIsReal(args[i])) return false;
    return true;
}

// The checks every writer makes, then the address of its element (null: nothing to write).
// usage 0 takes the first unwritten element of the type, whatever its usage.
uint8_t* Element(int32_t count, const ScriptValue* args, int32_t need, int32_t usage, int32_t type,
                 ScriptValue* result) {
    // The result is 0 unless a check fails. Reserve runs only when no element of the current
    // vertex is written yet, so the whole vertex has room before its first element goes in.
    Code_SetReal(result, 0);
    if (count != need || !args) return Fatal("VERTEX BUILDER: Illegal argument count"), nullptr;
    if (!AllReals(count, args)) return Fatal("VERTEX BUILDER: Illegal argument type"), nullptr;
    VertexBuffer* b = Named(args[0]);
    if (!b || b->frozen) return Fatal("VERTEX BUILDER: Illegal vertex buffer specified."), nullptr;
    if (!b->buildingFormat) return Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"), nullptr;
    if (b->writtenMask == 0) b->Reserve();
    return b->NextElement(usage, type);
}

// Stores n consecutive 4-byte floats through memcpy, so the element needs no alignment.
void PutFloats(uint8_t* at, const ScriptValue* args, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        float f = Code_ArgFloat(args[i]);
        std::memcpy(at + 4 * i, &f, 4);
    }
}

void PutWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

// A writer of n floats into an element of a usage and type.
template <int32_t N, int32_t Usage, int32_t Type>
void WriteFloats(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // N+1 arguments: the buffer, then the N values.
    if (uint8_t* at = Element(count, args, N + 1, Usage, Type, result)) PutFloats(at, args + 1, N);
}
} // namespace

// Zero arguments; the buffer starts at 32768 bytes.
void F_VertexCreateBuffer(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    Code_SetReal(result, -1);
    if (count != 0) return Fatal("vertex_create_buffer: Illegal argument count");
    CreateBuffer(result, 32768);
}

// The result stays -1 unless a buffer is made.
void F_VertexCreateBufferExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (count != 1 || !args) return Fatal("vertex_create_buffer: Illegal argument count");
    if (!Code_ArgIsReal(args[0])) return Fatal("vertex_create_buffer: Illegal argument type");
    double size = std::trunc(args[0].real);
    // Not a number, or more than a buffer may hold: no buffer.
    if (!(size <= kMaxBufferBytes)) return;
    CreateBuffer(result, size < 256 ? 256u : uint32_t(size));
}

void F_VertexDeleteBuffer(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (count != 1 || !args) return Fatal("vertex_delete_buffer: Illegal argument count");
    if (!Code_ArgIsReal(args[0])) return Fatal("vertex_delete_buffer: Illegal argument type");
    if (!VertexBuffer_Delete(Code_TruncToInt(args[0].real)))
        Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

// Discards the previous contents: count, offset and mask restart at 0. finishedFormat keeps the
// old format until vertex_end, and that is why submit refuses a buffer while it is being built.
void F_VertexBegin(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, 0);
    if (count != 2 || !args) return Fatal("vertex_begin: Illegal argument count");
    if (!AllReals(2, args)) return Fatal("vertex_begin: Illegal argument type");
    VertexBuffer* b = Named(args[0]);
    if (!b || b->frozen) return Fatal("vertex_begin: Illegal vertex buffer specified.");
    VertexFormat* f = VertexFormat_Find(Code_TruncToInt(args[1].real));
    if (!f) return Fatal("vertex_create_buffer: Illegal vertex format specified");
    b->writtenMask = 0;
    b->writeOffset = 0;
    b->vertexCount = 0;
    b->buildingFormat = f;
}

// Refused while a vertex is half written; otherwise the building format becomes the finished one.
void F_VertexEnd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, 0);
    if (count != 1 || !args) return Fatal("vertex_end: Illegal argument count");
    if (!Code_ArgIsReal(args[0])) return Fatal("vertex_end: Illegal argument type");
    VertexBuffer* b = Named(args[0]);
    if (!b || b->frozen) return Fatal("vertex_end: Illegal vertex buffer specified.");
    if (b->writtenMask != 0) return Fatal("vertex_end: Must finish writing vertex before end.");
    b->finishedFormat = b->buildingFormat;
    b->buildingFormat = nullptr;
}

// The template arguments are the float count, the usage and the element type, passed to Element
// unchanged.
void F_VertexPosition(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<2, 1, 2>(r, s, o, n, a);
}
void F_VertexPosition3D(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<3, 1, 3>(r, s, o, n, a);
}
void F_VertexTexcoord(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<2, 4, 2>(r, s, o, n, a);
}
void F_VertexNormal(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<3, 3, 3>(r, s, o, n, a);
}
// The float writers use usage 0, so they fill the first unwritten element of their type whatever
// its usage.
void F_VertexFloat1(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<1, 0, 1>(r, s, o, n, a);
}
void F_VertexFloat2(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<2, 0, 2>(r, s, o, n, a);
}
void F_VertexFloat3(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<3, 0, 3>(r, s, o, n, a);
}
void F_VertexFloat4(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) {
    WriteFloats<4, 0, 4>(r, s, o, n, a);
}

// Three arguments: the buffer, the colour and the alpha. They are packed into one 32-bit word.
void F_VertexColour(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (uint8_t* at = Element(count, args, 3, 2, 5, result))
        PutWord(at, Graphics_PackColour(Code_TruncToInt(args[1].real), Code_ArgFloat(args[2])));
}

void F_VertexArgb(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    uint8_t* at = Element(count, args, 2, 2, 5, result);
    if (!at) return;
    // Truncated to 64 bits as the processor does it: anything out of range gives the lowest value.
    double t = std::trunc(args[1].real);
    // Only the low 32 bits are stored: 4294967295 and -1 both give 0xFFFFFFFF, while NaN gives
    // INT64_MIN, whose low word is 0.
    int64_t v = t >= -9223372036854775808.0 && t < 9223372036854775808.0 ? int64_t(t) : INT64_MIN;
    PutWord(at, uint32_t(uint64_t(v)));
}

void F_VertexUbyte4(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    uint8_t* at = Element(count, args, 5, 0, 6, result);
    if (!at) return;
    // Each value keeps only its low 8 bits: 256 stores 0 and 257 stores 1.
    for (int32_t i = 0; i < 4; ++i) at[i] = uint8_t(uint32_t(Code_TruncToInt(args[1 + i].real)) & 0xFF);
}

void F_VertexSubmit(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (count != 3 || !args) return Fatal("vertex_submit: Illegal argument count");
    if (!AllReals(3, args)) return Fatal("vertex_submit: Illegal argument type");
    VertexBuffer* b = Named(args[0]);
    if (!b) return Fatal("vertex_submit: Illegal vertex buffer specified.");
    // Contents being written again are not finished: their count and size belong to the new
    // format while the finished format is still the old one.
    if (!b->finishedFormat || b->buildingFormat) return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
    // Rounded, not truncated, and kept within 1 to 5.
    int32_t kind = Code_RoundDouble(args[1].real);
    if (kind < 1 || kind > 5) return Fatal("vertex_submit: Primitive type error.");
    TextureM* texture = Texture_FromHandle(Code_RoundDouble(args[2].real), nullptr);
    // The texture is resolved before this check; an empty buffer draws nothing and is not an
    // error.
    if (b->vertexCount <= 0) return;
    int32_t format = b->finishedFormat->id;
    if (!b->frozen) {
        // An unfrozen buffer's bytes are copied into space the batch hands out. When it hands out
        // none, nothing is drawn.
        void* room = Graphics_AllocVertices(kind, texture, format, b->vertexCount);
        if (room) std::memcpy(room, b->data, b->writeOffset);
        return;
    }
    // A frozen buffer whose copy was dropped (as at a device reset) or is no longer valid is
    // rebuilt from the data it keeps.
    if (!b->deviceCopy || !b->deviceCopy->IsValid()) {
        DropDeviceCopy(b);
        VertexBuffer_Freeze(b);
    }
    Graphics_SubmitVertexBuffer(kind, b->vertexCount, format, texture, b->deviceCopy);
}

// Refused for a buffer that is unknown, already frozen, never finished, or being written again.
void F_VertexFreeze(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    if (count != 1 || !args) return Fatal("vertex_freeze: Illegal argument count");
    if (!Code_ArgIsReal(args[0])) return Fatal("vertex_freeze: Illegal argument type");
    VertexBuffer* b = Named(args[0]);
    // A buffer without finished contents (or being written again) has nothing to freeze.
    if (!b || b->frozen || !b->finishedFormat || b->buildingFormat)
        return Fatal("vertex_freeze: Illegal vertex buffer specified.");
    VertexBuffer_Freeze(b);
}

void VertexBuffer_RegisterFunctions() {
    // The counts given here match the argument counts each function checks for itself.
    static const BuiltinRegistration table[] = {
        {"vertex_create_buffer", F_VertexCreateBuffer, 0},
        {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
        {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
        {"vertex_begin", F_VertexBegin, 2},
        {"vertex_end", F_VertexEnd, 1},
        {"vertex_position", F_VertexPosition, 3},
        {"vertex_position_3d", F_VertexPosition3D, 4},
        {"vertex_colour", F_VertexColour, 3},
        {"vertex_argb", F_VertexArgb, 2},
        {"vertex_texcoord", F_VertexTexcoord, 3},
        {"vertex_normal", F_VertexNormal, 4},
        {"vertex_float1", F_VertexFloat1, 2},
        {"vertex_float2", F_VertexFloat2, 3},
        {"vertex_float3", F_VertexFloat3, 4},
        {"vertex_float4", F_VertexFloat4, 5},
        {"vertex_ubyte4", F_VertexUbyte4, 5},
        {"vertex_submit", F_VertexSubmit, 3},
        {"vertex_freeze", F_VertexFreeze, 1},
    };
    Code_Function_AddAll(table);
}
