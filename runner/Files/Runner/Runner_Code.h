// Runner_Code: the code, string, variable and function chunks of the resource file: the
// table of code entries, the string table, and the binding of the names that bytecode uses
// to variable and function ids. The bytecode's string operands stay indices into the string
// table; the interpreter looks them up with Runner_String.
#pragma once
#include "Files/Base/Runner_Block.h"

// One entry of the "CODE" chunk: its name and its bytecode, inside the loaded block.
struct CodeEntry {
    const char* name = nullptr;
    uint8_t* code = nullptr;
    uint32_t length = 0; // bytes
};

// Forgets every table (the block they point into is going away).
void Code_ResetTables();
// Where the "CODE" chunk lies; every occurrence that VARI and FUNC bind must lie inside it.
// The header pass sets it before any chunk is read, so the order of the chunks does not matter.
void Code_SetChunk(uint32_t payloadOffset, uint32_t size);

// Header pass: "CODE" (the entry table), "STRG" (the string table), "VARI" (binds variables).
bool Code_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool ReadStringChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool VARI_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Chunk pass: "CODE" (every string operand names a string of the table), "FUNC" (binds
// functions).
bool Code_CheckStringOperands(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool FUNC_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);

// The file carries bytecode (a "CODE" chunk was read).
bool Runner_HasBytecode();
// The file's header says its code is the program's native functions, named by index. A file
// without the flag carries its code as text (or bytecode), whatever table the program holds.
bool Runner_HasNativeCode();
// The file names its code by index (bytecode or native functions), not by text.
bool Runner_HasCompiledCode();
// Code entries by index; false for an index without an entry.
int32_t Code_EntryCount();
bool Code_GetEntry(int32_t index, CodeEntry* entry);
// The debug side file's line entries of code entry index ({code offset, text offset} pairs,
// count of them) and its source text; false when the file carries none for that entry.
bool Code_GetDebugInfo(int32_t index, uint8_t** lines, uint32_t* count, const char** text);
// String i of the string table; null outside the table.
int32_t Runner_StringCount();
const char* Runner_String(int32_t index);
