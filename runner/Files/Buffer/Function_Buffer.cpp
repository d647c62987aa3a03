// Function_Buffer: the buffer built-ins and their registration.
//
// Each checks, in order, the argument count ("Illegal argument count"), the argument kinds
// ("Illegal argument type") and the buffer id ("Illegal Buffer Index"), reports a failure
// without stopping the script and leaves its default result.
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"

namespace {
int32_t Int(const ScriptValue& v) { return Code_TruncToInt(v.real); }

// The buffer named by argument 0 after the count and kind checks; null (reported) otherwise.
IBuffer* Checked(int32_t argumentCount, const ScriptValue* arguments, const char* kinds) {
    if (!Code_ArgsCheck(argumentCount, arguments, kinds)) return nullptr;
    IBuffer* b = Buffer_Get(Int(arguments[0]));
    if (!b) Code_Error_ShowRuntime("Illegal Buffer Index", false);
    return b;
}

// A string for type 11 and a real for every other type.
bool ValueFits(int32_t type, const ScriptValue& value) {
    bool ok = type == BUFFER_STRING ? Code_ArgIsString(value) : Code_ArgIsReal(value);
    if (!ok) Code_Error_ShowRuntime("Wrong dwl type for buffer type", false);
    return ok;
}

#define BUFFER_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

BUFFER_BUILTIN(F_BufferCreate) {
    // -1 is the failure result, and each range check below returns before it is replaced.
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrr", "buffer_create: Illegal argument count",
               "buffer_create: Illegal argument type"))
        return;
    // The kind is passed on unchecked: Buffer_Create makes a Buffer_Fast for 3, and any other
    // value makes a standard buffer that acts according to its kind.
    int32_t size = Int(arguments[0]), kind = Int(arguments[1]), alignment = Int(arguments[2]);
    if (size < 1) return Code_Error_ShowRuntime("buffer_create: Illegal size", false);
    // The range accepted here is 1 to 1024, but Buffer_Alignment reduces the request modulo 512,
    // so 512 and 1024 both give alignment 1 and 100 gives 128.
    if (alignment < 1 || alignment > 1024) return Code_Error_ShowRuntime("buffer_create: Illegal alignment size", false);
    Code_SetReal(result, Buffer_Create(size, kind, alignment));
}

BUFFER_BUILTIN(F_BufferDelete) {
    Code_SetReal(result, 0);
    // An id that names no buffer is ignored by Buffer_Delete, and the result is 0 either way.
    if (Code_ArgsCheck(argumentCount, arguments, "r")) Buffer_Delete(Int(arguments[0]));
}

BUFFER_BUILTIN(F_BufferWrite) {
    Code_SetReal(result, -1);
    // The kinds are id, type, then a value of any kind, which ValueFits then matches against the
    // type.
    IBuffer* b = Checked(argumentCount, arguments, "rrv");
    // The result is Write's own code: 0, -1 for an unsupported type, or -2 when a buffer that
    // neither grows nor wraps has no room.
    if (b && ValueFits(Int(arguments[1]), arguments[2])) Code_SetReal(result, b->Write(Int(arguments[1]), &arguments[2]));
}

BUFFER_BUILTIN(F_BufferRead) {
    Code_SetReal(result, 0);
    // Read replaces result with a real or a new string, so the 0 default remains only when a check
    // fails.
    if (IBuffer* b = Checked(argumentCount, arguments, "rr")) b->Read(Int(arguments[1]), result);
}

BUFFER_BUILTIN(F_BufferPoke) {
    Code_SetReal(result, 0);
    IBuffer* b = Checked(argumentCount, arguments, "rrrv");
    // The arguments are id, offset, type and value, so ValueFits looks at the type in slot 2 and
    // the value in slot 3.
    if (b && ValueFits(Int(arguments[2]), arguments[3])) b->Poke(Int(arguments[1]), Int(arguments[2]), &arguments[3]);
}

BUFFER_BUILTIN(F_BufferPeek) {
    Code_SetReal(result, 0);
    // Peek writes result itself, and a negative offset, a string or unsupported type, or a read
    // past a plain buffer's end leaves it 0.
    if (IBuffer* b = Checked(argumentCount, arguments, "rrr")) b->Peek(Int(arguments[1]), Int(arguments[2]), result);
}

BUFFER_BUILTIN(F_BufferSeek) {
    Code_SetReal(result, -1);
    // The result is the clamped or wrapped position after the seek, not a success flag.
    if (IBuffer* b = Checked(argumentCount, arguments, "rrr"))
        Code_SetReal(result, b->Seek(Int(arguments[1]), Int(arguments[2])));
}

BUFFER_BUILTIN(F_BufferSave) {
    Code_SetReal(result, 0);
    // Offset 0 and count -1 save the whole buffer, because PlainRange inside Save turns -1 into
    // the size.
    if (IBuffer* b = Checked(argumentCount, arguments, "rs")) b->Save(arguments[1].str, 0, -1);
}

BUFFER_BUILTIN(F_BufferSaveExt) {
    Code_SetReal(result, 0);
    // The offset and count are clamped into the buffer by PlainRange inside Save, so a range never
    // wraps.
    if (IBuffer* b = Checked(argumentCount, arguments, "rsrr"))
        b->Save(arguments[1].str, Int(arguments[2]), Int(arguments[3]));
}

// The loaders make their buffer first and take an id only when it was filled, so a failed
// load leaves the table as it was.
BUFFER_BUILTIN(F_BufferLoad) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "s")) return;
    // The default constructor gives an empty growing buffer, so CopyInto grows it to the file's
    // full length.
    IBuffer* b = new Buffer_Standard();
    // Load refuses URLs and names found in neither the save area nor the bundled files.
    if (!b->Load(arguments[0].str, 0, -1, 0)) {
        // IBuffer's operator delete returns the object to the memory manager.
        delete b;
        return Code_Error_ShowRuntime("Cannot load buffer file", false);
    }
    Code_SetReal(result, Buffer_Add(b));
}

BUFFER_BUILTIN(F_BufferLoadExt) {
    Code_SetReal(result, 0);
    // This fills an existing buffer from file offset 0 at the given buffer offset, and the result
    // stays 0 whether or not the file was read.
    if (IBuffer* b = Checked(argumentCount, arguments, "rsr")) b->Load(arguments[1].str, 0, -1, Int(arguments[2]));
}

BUFFER_BUILTIN(F_BufferCopy) {
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrrrr")) return;
    // The five arguments are source id, source offset, count, destination id and destination
    // offset.
    int32_t from = Int(arguments[0]), to = Int(arguments[3]);
    IBuffer* source = Buffer_Get(from);
    IBuffer* destination = Buffer_Get(to);
    // Both ids are looked up first, so a missing buffer is reported before the same-id check runs.
    if (!source || !destination) return Code_Error_ShowRuntime("Illegal Source Buffer Index", false);
    if (from == to) return Code_Error_ShowRuntime("Source and Destination buffers can't be the same", false);
    // Copy leaves both positions unchanged.
    source->Copy(Int(arguments[1]), Int(arguments[2]), destination, Int(arguments[4]));
}

BUFFER_BUILTIN(F_BufferFill) {
    Code_SetReal(result, 0);
    // The arguments are id, offset, type, value and area size; stride -1 places values at
    // multiples of the alignment, and true zeroes the gaps between them.
    IBuffer* b = Checked(argumentCount, arguments, "rrrvr");
    if (b && ValueFits(Int(arguments[2]), arguments[3]))
        b->Fill(Int(arguments[1]), Int(arguments[4]), Int(arguments[2]), &arguments[3], -1, true);
}

BUFFER_BUILTIN(F_BufferGetSize) {
    Code_SetReal(result, -1);
    // size is the usable byte count, not blockSize, which adds the alignment.
    if (IBuffer* b = Checked(argumentCount, arguments, "r")) Code_SetReal(result, b->size);
}

BUFFER_BUILTIN(F_BufferTell) {
    Code_SetReal(result, -1);
    if (IBuffer* b = Checked(argumentCount, arguments, "r")) Code_SetReal(result, b->position);
}

BUFFER_BUILTIN(F_BufferResize) {
    Code_SetReal(result, 0);
    // Resize keeps the leading bytes, and a negative size becomes 0.
    if (IBuffer* b = Checked(argumentCount, arguments, "rr")) b->Resize(Int(arguments[1]));
}

BUFFER_BUILTIN(F_BufferMd5) {
    // The empty-string default remains when a check fails, and also for an empty buffer, since MD5
    // returns early there.
    Code_SetStringCopy(result, "");
    if (IBuffer* b = Checked(argumentCount, arguments, "rrr")) b->MD5(result, Int(arguments[1]), Int(arguments[2]));
}

BUFFER_BUILTIN(F_BufferSha1) {
    // SHA1 has no empty-buffer check, so an empty buffer yields the digest of zero bytes rather
    // than the empty default.
    Code_SetStringCopy(result, "");
    if (IBuffer* b = Checked(argumentCount, arguments, "rrr")) b->SHA1(result, Int(arguments[1]), Int(arguments[2]));
}

BUFFER_BUILTIN(F_BufferBase64Encode) {
    // Base64Encode replaces result with a new string, so -1 remains only when a check fails.
    Code_SetReal(result, -1);
    if (IBuffer* b = Checked(argumentCount, arguments, "rrr"))
        b->Base64Encode(result, Int(arguments[1]), Int(arguments[2]));
}

BUFFER_BUILTIN(F_BufferBase64Decode) {
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "s")) return;
    // This follows buffer_load: the decoded bytes grow a new empty buffer, and an id is taken only
    // after the decode succeeds.
    IBuffer* b = new Buffer_Standard();
    if (!b->Base64Decode(arguments[0].str, 0, -1)) {
        delete b;
        return Code_Error_ShowRuntime("Cannot load buffer file", false);
    }
    Code_SetReal(result, Buffer_Add(b));
}

BUFFER_BUILTIN(F_BufferBase64DecodeExt) {
    Code_SetReal(result, 0);
    // The decoded bytes go in at the given buffer offset, and count -1 takes the whole decode
    // space.
    if (IBuffer* b = Checked(argumentCount, arguments, "rsr")) b->Base64Decode(arguments[1].str, Int(arguments[2]), -1);
}

BUFFER_BUILTIN(F_BufferSizeof) {
    Code_SetReal(result, -1);
    // No buffer is involved here: argument 0 is a type code, and strings and unknown codes give 0.
    if (Code_ArgsCheck(argumentCount, arguments, "r")) Code_SetReal(result, Buffer_SizeOf(Int(arguments[0])));
}

BUFFER_BUILTIN(F_BufferGetSurface) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, -1);
    Code_Error_ShowRuntime("Error in buffer_get_surface(): Not yet implemented.", false);
}

BUFFER_BUILTIN(F_BufferSetSurface) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, -1);
    Code_Error_ShowRuntime("Error in buffer_set_surface(): Not yet implemented.", false);
}
} // namespace

void Buffer_RegisterFunctions() {
    // Each entry gives the script name, its handler and the argument count it takes.
    static const BuiltinRegistration kBuffers[] = {
        {"buffer_create", F_BufferCreate, 3},
        {"buffer_delete", F_BufferDelete, 1},
        {"buffer_write", F_BufferWrite, 3},
        {"buffer_read", F_BufferRead, 2},
        {"buffer_poke", F_BufferPoke, 4},
        {"buffer_peek", F_BufferPeek, 3},
        {"buffer_seek", F_BufferSeek, 3},
        {"buffer_save", F_BufferSave, 2},
        {"buffer_save_ext", F_BufferSaveExt, 4},
        {"buffer_load", F_BufferLoad, 1},
        {"buffer_load_ext", F_BufferLoadExt, 3},
        {"buffer_copy", F_BufferCopy, 5},
        {"buffer_fill", F_BufferFill, 5},
        {"buffer_get_size", F_BufferGetSize, 1},
        {"buffer_tell", F_BufferTell, 1},
        {"buffer_resize", F_BufferResize, 2},
        {"buffer_md5", F_BufferMd5, 3},
        {"buffer_sha1", F_BufferSha1, 3},
        {"buffer_base64_encode", F_BufferBase64Encode, 3},
        {"buffer_base64_decode", F_BufferBase64Decode, 1},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
        {"buffer_sizeof", F_BufferSizeof, 1},
        {"buffer_get_surface", F_BufferGetSurface, 5},
        {"buffer_set_surface", F_BufferSetSurface, 5},
    };
    // This fails the build if an entry is added or dropped without updating the expected count of
    // 24.
    static_assert(sizeof kBuffers / sizeof kBuffers[0] == 24);
    Code_Function_AddAll(kBuffers);
}
