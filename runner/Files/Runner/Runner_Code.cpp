// Runner_Code: reads CODE and STRG, and walks the VARI and FUNC occurrence chains.
//
// An occurrence is the file offset of an instruction word; the u32 after the word is the
// operand to bind. Before binding, each operand holds the distance to the next occurrence of
// the same name (for a variable in its low 29 bits, below three flag bits). Every step of a
// chain is checked to land inside "CODE" on a word boundary, and all chains together may not
// bind more operands than "CODE" can hold, so a crafted file can neither write outside the
// code nor keep the walk going for long.
#include "Files/Runner/Runner_Code.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_VMBuffer.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Variable/Variable_Main.h"

#include <cstdio>

namespace {
// Offsets of the counted lists inside the block (0: no chunk read), and their counts as they
// were checked. Binding writes into the block after the checks (and a crafted file can make
// an operand overlap a list or a length), so entries are checked again whenever they are read.
uint32_t g_codeList = 0, g_codeCount = 0;
uint32_t g_stringList = 0, g_stringCount = 0;
uint32_t g_codeStart = 0, g_codeEnd = 0;
bool g_hasBytecode = false;
// Operands still allowed to be bound (each takes 8 bytes of "CODE": its word and itself).
uint64_t g_occurrenceBudget = 0;

const ResourceBlock& Block() {
    return Runner_LoadedBlock();
}

uint32_t ListEntry(uint32_t list, int32_t i) {
    return ReadU32(Block().base + list + 4 + 4 * uint32_t(i));
}

// The fatal end of a load: the report, then the process ends with 1. When the exit hook
// returns (tests, the fuzzer) the load fails instead.
bool FatalUnknownName(const char* kind, const char* name) {
    char text[1024];
    std::snprintf(text, sizeof text, "Error on load\nUnable to find %s %s\n", kind, name);
    Code_Error_Report(text, true);
    Runner_LoadExit(1);
    return false;
}

// Follows one occurrence chain and writes the bound operand at each step.
bool BindChain(const char* what, const char* name, uint32_t count, uint32_t first, bool variable,
               int32_t id) {
    if (count > g_occurrenceBudget)
        return Resource_Refuse("%s %s: %u occurrences are more than the code can hold", what, name, count);
    g_occurrenceBudget -= count;
    int64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (at < g_codeStart || at + 8 > g_codeEnd || (at & 3) != 0)
            return Resource_Refuse("%s %s: occurrence %u at %lld is not a word of the code", what, name, i,
                                   (long long)at);
        uint8_t* operand = Block().base + at + 4;
        uint32_t old = ReadU32(operand);
        if (variable) {
            WriteU32(operand, (old & 0xE0000000u) | (uint32_t(id) & 0x1FFFFFFFu));
            at += int32_t(old << 3) >> 3; // the low 29 bits, sign-extended
        } else {
            WriteU32(operand, uint32_t(id));
            at += int32_t(old);
        }
    }
    return true;
}

// VARI and FUNC: records {name offset, occurrence count, first occurrence}, as many as fit.
bool BindRecords(const uint8_t* payload, uint32_t size, bool variable) {
    const char* what = variable ? "variable" : "function";
    for (uint32_t at = 0; at + 12 <= size; at += 12) {
        const uint8_t* record = payload + at;
        const char* name = Block().Text(ReadU32(record));
        if (!name) return Resource_Refuse("%s record %u: the name lies outside the file", what, at / 12);
        int32_t id = -1;
        if (variable)
            id = Code_Variable_Id(name);
        else
            Code_Function_Find(name, &id);
        if (id < 0) return FatalUnknownName(what, name);
        if (!BindChain(what, name, ReadU32(record + 4), ReadU32(record + 8), variable, id)) return false;
    }
    return true;
}
} // namespace

void Code_ResetTables() {
    g_codeList = g_stringList = g_codeCount = g_stringCount = 0;
    g_codeStart = g_codeEnd = 0;
    g_hasBytecode = false;
    g_occurrenceBudget = 0;
}

void Code_SetChunk(uint32_t payloadOffset, uint32_t size) {
    g_codeStart = payloadOffset;
    g_codeEnd = payloadOffset + size;
    g_occurrenceBudget = size / 8;
}

bool Code_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    TraceConsole->Output("Code_Load()\n");
    g_hasBytecode = true;
    if (!FixupOffsetList(payload, size, block, "CODE")) return false;
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        if (!block.Holds(entry, 8) || !block.Holds(entry + 8, ReadU32(block.base + entry + 4)))
            return Resource_Refuse("code entry %u runs past the end of the file", i);
        if (!FixupOffset(ReadU32(block.base + entry), block, "code entry name")) return false;
    }
    g_codeList = block.OffsetOf(payload);
    g_codeCount = count;
    return true;
}

bool ReadStringChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    TraceConsole->Output("ID_STRG\n");
    if (!FixupOffsetList(payload, size, block, "STRG")) return false;
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = ReadU32(payload + 4 + 4 * i);
        if (record == 0) continue;
        // {u32 length; the bytes; a zero byte}
        if (!block.Holds(record, 4) || !block.Holds(record + 4, uint64_t(ReadU32(block.base + record)) + 1))
            return Resource_Refuse("string %u runs past the end of the file", i);
    }
    g_stringList = block.OffsetOf(payload);
    g_stringCount = count;
    return true;
}

bool VARI_Load(uint8_t* payload, uint32_t size, const ResourceBlock&) {
    TraceConsole->Output("VARI_Load()\n");
    return BindRecords(payload, size, true);
}

bool FUNC_Load(uint8_t* payload, uint32_t size, const ResourceBlock&) {
    return BindRecords(payload, size, false);
}

bool Code_CheckStringOperands(uint8_t*, uint32_t, const ResourceBlock&) {
    int32_t strings = Runner_StringCount();
    for (int32_t i = 0; i < Code_EntryCount(); ++i) {
        CodeEntry entry;
        if (!Code_GetEntry(i, &entry)) {
            if (ListEntry(g_codeList, i) == 0) continue;
            return Resource_Refuse("code entry %d no longer lies inside the file", i);
        }
        uint32_t at = 0;
        while (at < entry.length) {
            if (entry.length - at < 4) return Resource_Refuse("code entry %d ends inside an instruction", i);
            uint32_t word = ReadU32(entry.code + at);
            at += 4;
            if (((word >> 24) & 0x40) == 0) continue;
            int32_t type = int32_t(word >> 16) & 0xF;
            uint32_t operand = uint32_t(Disasm_OperandSize(type));
            if (entry.length - at < operand)
                return Resource_Refuse("code entry %d ends inside the operand at %u", i, at);
            if (type == 6 && ReadU32(entry.code + at) >= uint32_t(strings))
                return Resource_Refuse("code entry %d: string %u at %u is not in the string table", i,
                                       ReadU32(entry.code + at), at);
            at += operand;
        }
    }
    return true;
}

bool Runner_HasBytecode() {
    return g_hasBytecode;
}

bool Runner_HasNativeCode() {
    return Runner_Header.compiledCode;
}

bool Runner_HasCompiledCode() {
    return Runner_HasBytecode() || Runner_HasNativeCode();
}

int32_t Code_EntryCount() {
    return int32_t(g_codeCount);
}

bool Code_GetEntry(int32_t index, CodeEntry* entry) {
    if (index < 0 || index >= Code_EntryCount()) return false;
    uint32_t at = ListEntry(g_codeList, index);
    if (at == 0 || !Block().Holds(at, 8)) return false;
    const uint8_t* head = Block().base + at;
    if (!Block().Holds(at + 8, ReadU32(head + 4))) return false;
    entry->name = Block().Text(ReadU32(head));
    entry->length = ReadU32(head + 4);
    entry->code = Block().base + at + 8;
    return true;
}

bool Code_GetDebugInfo(int32_t index, uint8_t** lines, uint32_t* count, const char** text) {
    const ResourceBlock& block = Runner_DebugBlock();
    uint32_t info = Runner_DebugList(ChunkTag("DBGI")), scripts = Runner_DebugList(ChunkTag("SCPT"));
    if (!block.base || !info || index < 0) return false;
    if (uint32_t(index) >= ReadU32(block.base + info)) return false;
    uint32_t entry = ReadU32(block.base + info + 4 + 4 * uint32_t(index));
    if (entry == 0 || !block.Holds(entry, 4)) return false;
    *count = ReadU32(block.base + entry);
    if (!block.Holds(entry + 4, uint64_t(*count) * 8)) return false;
    *lines = block.base + entry + 4;
    *text = "";
    if (scripts && uint32_t(index) < ReadU32(block.base + scripts)) {
        uint32_t script = ReadU32(block.base + scripts + 4 + 4 * uint32_t(index));
        if (script && block.Holds(script, 4) && block.Text(ReadU32(block.base + script)))
            *text = block.Text(ReadU32(block.base + script));
    }
    return true;
}

int32_t Runner_StringCount() {
    return int32_t(g_stringCount);
}

const char* Runner_String(int32_t index) {
    if (index < 0 || index >= Runner_StringCount()) return nullptr;
    uint32_t record = ListEntry(g_stringList, index);
    if (record == 0 || !Block().Holds(record, 4)) return nullptr;
    return (const char*)Block().base + record + 4; // the block's closing zero ends every text
}
