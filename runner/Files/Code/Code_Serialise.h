// Code_Serialise: one script value, arrays included, written to and read from a byte buffer
// (game saves and the variable lists they hold).
//
// A value is its whole kind word (s32); a real or a string adds its real (f64) and its text
// (string, the 0x04 marker for none); an array adds its row count and, per row, the length
// and the elements in column order. A flagged or unknown kind word carries nothing more.
// Shared arrays are written in full wherever they occur and read back as separate copies.
#pragma once

struct ScriptValue;
class IBuffer;

void Code_WriteValue(const ScriptValue* v, IBuffer* buffer);
// v should be empty; it is overwritten. A save file is outside input: a row count or row
// length that the bytes left in the buffer cannot hold, or a buffer that ends inside the
// value, gives false with v the real 0 (whatever was read of it released).
bool Code_ReadValue(ScriptValue* v, IBuffer* buffer);
