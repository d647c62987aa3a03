// Code_VMBuffer: code and line-table buffers, the emitter, and line lookups.
#include "Files/Language/Code_VMBuffer.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Runner/Runner_Code.h"
#include "Platform/MemoryManager.h"

#include <cstring>

// Only the low four bits of type are read. .v's four bytes are the variable word and .s's are a
// string index. .e (15) and any unlisted type give 0, so push.e reads no inline data.
int32_t Disasm_OperandSize(int32_t type) {
    switch (type & 15) {
    case VMT_DOUBLE:
    case VMT_LONG: return 8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_VAR:
    case VMT_STRING: return 4;
    default: return 0;
    }
}

// Buffers are allocated and freed through the memory manager rather than the global heap, so new
// and delete must stay paired.
void* VMBuffer::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void VMBuffer::operator delete(void* p) {
    MemoryManager_Free(p);
}

// A view leaves m_ownsData false, so the destructor does not free the bytes. Its string table
// stays null, so String reads the resource file's table.
VMBuffer::VMBuffer(uint8_t* data, int32_t size) : m_size(size), m_data(data), m_ownsData(false) {}

// The interpreter forgets this code and drops its fused form before any bytes are freed. A view
// frees no data, and it has no strings because m_stringCount stays 0.
VMBuffer::~VMBuffer() {
    VM_ForgetCode(this);
    VM_DropFusedForm(this);
    if (m_ownsData) MemoryManager_Free(m_data);
    for (int32_t i = 0; i < m_stringCount; ++i) MemoryManager_Free(m_strings[i]);
    MemoryManager_Free(m_strings);
}

// Code with its own table returns null for an index outside the table. Code without one passes the
// index straight to the resource file's table.
const char* VMBuffer::String(int32_t index) const {
    if (!m_strings) return Runner_String(index);
    if (index < 0 || index >= m_stringCount) return nullptr;
    return m_strings[index];
}

// A capacity of 0 or less becomes 16, because Reserve doubles the capacity and doubling 0 would
// never make room.
VMWriteBuffer::VMWriteBuffer(int32_t capacity) {
    m_size = capacity > 0 ? capacity : 16;
    m_data = (uint8_t*)MM_ALLOC(m_size, false);
    m_write = m_data;
}

// Existing bytes are copied into a new block and the old block is freed. For example, with a
// capacity of 16, 12 bytes used and n = 8, the capacity doubles to 32 and the 12 bytes are copied.
int32_t VMWriteBuffer::Reserve(int32_t n) {
    int32_t used = Offset();
    if (m_size - used >= n) return m_size;
    int32_t capacity = m_size;
    while (capacity - used < n) capacity *= 2;
    uint8_t* data = (uint8_t*)MM_ALLOC(capacity, false);
    std::memcpy(data, m_data, size_t(used));
    MemoryManager_Free(m_data);
    m_data = data;
    m_write = data + used;
    m_size = capacity;
    return m_size;
}

uint32_t VMWriteBuffer::WordAt(int32_t offset) const {
    uint32_t word;
    std::memcpy(&word, m_data + offset, 4);
    return word;
}

// This writes over a word already written without checking offset. The fused form is dropped
// because it no longer matches the bytes.
void VMWriteBuffer::SetWordAt(int32_t offset, uint32_t word) {
    VM_DropFusedForm(this);
    std::memcpy(m_data + offset, &word, 4);
}

// The block is not shrunk: capacity beyond the written length stays allocated but is no longer
// counted in m_size.
void VMWriteBuffer::Finish() {
    VM_DropFusedForm(this);
    m_size = Offset();
}

void VMWriteBuffer::EmitWord(uint32_t word) {
    VM_DropFusedForm(this);
    Reserve(4);
    std::memcpy(m_write, &word, 4);
    m_write += 4;
}

void VMWriteBuffer::EmitWords(int32_t count, const uint32_t* words) {
    VM_DropFusedForm(this);
    Reserve(4 * count);
    std::memcpy(m_write, words, size_t(4 * count));
    m_write += 4 * count;
}

// The double's eight bytes are copied in memory order, which is low word first on a little-endian
// host.
void VMWriteBuffer::WriteReal(double value) {
    uint32_t words[2];
    std::memcpy(words, &value, 8);
    EmitWords(2, words);
}

// The split is explicit (low 32 bits first, then high), so it does not depend on host byte order.
void VMWriteBuffer::WriteInt64(int64_t value) {
    uint32_t words[2] = {uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32)};
    EmitWords(2, words);
}

void VMWriteBuffer::WriteFloat(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    EmitWord(word);
}

void VMWriteBuffer::WriteInt(int32_t value) {
    EmitWord(uint32_t(value));
}

void VMWriteBuffer::WriteBool(bool value) {
    EmitWord(value ? 1u : 0u);
}

// Null is stored as "". Each call searches every string already stored, so equal texts reuse one
// index. The table grows 0, 8, 16, and so on, and each text is stored as a memory-manager copy.
int32_t VMWriteBuffer::AddString(const char* text) {
    if (!text) text = "";
    for (int32_t i = 0; i < m_stringCount; ++i)
        if (std::strcmp(m_strings[i], text) == 0) return i;
    if (m_stringCount == m_stringCapacity) {
        m_stringCapacity = m_stringCapacity ? m_stringCapacity * 2 : 8;
        m_strings = (char**)MM_REALLOC(m_strings, size_t(m_stringCapacity) * sizeof(char*));
    }
    m_strings[m_stringCount] = MM_STRDUP(text);
    return m_stringCount++;
}

void VMWriteBuffer::EmitOp(uint8_t opcode, uint8_t type) {
    EmitWord(VM_Word(opcode, type));
}

void VMWriteBuffer::EmitOp2(uint8_t opcode, uint8_t firstType, uint8_t secondType) {
    EmitWord(VM_Word(opcode, firstType, secondType));
}

// VM_Word keeps only the low 16 bits of value, so values outside -32768..32767 wrap.
void VMWriteBuffer::EmitPushE(int32_t value) {
    EmitWord(VM_Word(VMOP_PUSH, VMT_SPECIAL, 0, value));
}

void VMWriteBuffer::EmitPushInt(int32_t value) {
    EmitWord(VM_Word(VMOP_PUSH, VMT_INT));
    WriteInt(value);
}

void VMWriteBuffer::EmitPushLong(int64_t value) {
    EmitWord(VM_Word(VMOP_PUSH, VMT_LONG));
    WriteInt64(value);
}

void VMWriteBuffer::EmitPushDouble(double value) {
    EmitWord(VM_Word(VMOP_PUSH, VMT_DOUBLE));
    WriteReal(value);
}

void VMWriteBuffer::EmitPushFloat(float value) {
    EmitWord(VM_Word(VMOP_PUSH, VMT_FLOAT));
    WriteFloat(value);
}

void VMWriteBuffer::EmitPushBool(bool value) {
    EmitWord(VM_Word(VMOP_PUSH, VMT_BOOL));
    WriteBool(value);
}

void VMWriteBuffer::EmitPushString(const char* text) {
    int32_t index = AddString(text);
    EmitWord(VM_Word(VMOP_PUSH, VMT_STRING));
    WriteInt(index);
}

namespace {
// The operand and the variable word of a variable access.
void VariableWord(int32_t id, int32_t target, bool indexed, int32_t* operand, uint32_t* word) {
    *word = uint32_t(id) & VMVAR_ID_MASK;
    *operand = 0;
    // A set bit 31 tells the VM that no .i index lies on the stack.
    if (!indexed) *word |= VMVAR_NO_INDEX;
    // With the target on the stack, the operand stays 0 and only the id and index bits are set.
    if (target == VMWriteBuffer::kTargetOnStack) return;
    *word |= VMVAR_TARGET_IN_OPERAND;
    if (target >= 100000) {
        *word |= VMVAR_INSTANCE_ID;
        // For example, instance id 100005 sets bit 30 and stores 5, which fits the 16-bit operand.
        target -= 100000;
    }
    *operand = target;
}
} // namespace

void VMWriteBuffer::EmitPushVariable(int32_t id, int32_t target, bool indexed) {
    int32_t operand;
    uint32_t word;
    VariableWord(id, target, indexed, &operand, &word);
    EmitWord(VM_Word(VMOP_PUSH, VMT_VAR, 0, operand));
    EmitWord(word);
}

void VMWriteBuffer::EmitPopVariable(uint8_t valueType, int32_t id, int32_t target, bool indexed) {
    int32_t operand;
    uint32_t word;
    VariableWord(id, target, indexed, &operand, &word);
    // The second type records the type of the value below the target and index.
    EmitWord(VM_Word(VMOP_POP, VMT_VAR, valueType, operand));
    EmitWord(word);
}

void VMWriteBuffer::EmitCall(int32_t functionId, int32_t argumentCount) {
    EmitWord(VM_Word(VMOP_CALL, VMT_INT, 0, argumentCount));
    WriteInt(functionId);
}

void VMWriteBuffer::EmitDup(uint8_t type, int32_t extra) {
    EmitWord(VM_Word(VMOP_DUP, type, 0, extra));
}

// The count is in words and is measured from the branch word itself. For example, a branch at 40
// to 24 stores (24 - 40) / 4 = -4.
void VMWriteBuffer::EmitBranch(uint8_t opcode, int32_t targetOffset) {
    int32_t at = Offset();
    EmitWord(VM_BranchWord(opcode, (targetOffset - at) / 4));
}

// This writes a count of 0 as a placeholder. The returned offset is what PatchBranch needs once
// the target is known.
int32_t VMWriteBuffer::EmitBranchForward(uint8_t opcode) {
    int32_t at = Offset();
    EmitWord(VM_BranchWord(opcode, 0));
    return at;
}

// For example, a branch at 8 patched to 40 gets a count of 8, and its opcode byte is kept.
void VMWriteBuffer::PatchBranch(int32_t offset, int32_t targetOffset) {
    uint32_t word = WordAt(offset);
    SetWordAt(offset, VM_BranchWord(VM_Opcode(word), (targetOffset - offset) / 4));
}

// The 0xF0 byte sits where both type fields would be, and the branch count is 0.
void VMWriteBuffer::EmitPopEnvExit() {
    EmitWord(uint32_t(VMOP_POPENV) << 24 | uint32_t(VM_POPENV_EXIT_TYPES) << 16);
}

void VMWriteBuffer::AddLineEntry(int32_t codeOffset, int32_t textOffset) {
    int32_t used = Offset();
    // The last entry is read back from the final 8 bytes, which are already written.
    if (used >= 8) {
        VMLineEntry last;
        std::memcpy(&last, m_data + used - 8, 8);
        if (last.textOffset == uint32_t(textOffset)) return;
        // This replaces the entry with a new text offset when no code was emitted since. For
        // example, entries {12, 30} then {12, 45} leave only {12, 45}.
        if (last.codeOffset == uint32_t(codeOffset)) { // nothing was emitted since: replace it
            last.textOffset = uint32_t(textOffset);
            std::memcpy(m_data + used - 8, &last, 8);
            return;
        }
    }
    uint32_t words[2] = {uint32_t(codeOffset), uint32_t(textOffset)};
    EmitWords(2, words);
}

const VMLineEntry* Disasm_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset) {
    if (!lineTable || !lineTable->m_data) return nullptr;
    int32_t count = lineTable->m_size / int32_t(sizeof(VMLineEntry));
    auto* entries = reinterpret_cast<const VMLineEntry*>(lineTable->m_data);
    const VMLineEntry* found = nullptr;
    // The scan stops at the first entry past codeOffset, which relies on entries being in
    // increasing order. For example, with entries at 0, 12 and 40, offset 20 finds 12. An offset
    // below the first entry finds null.
    for (int32_t i = 0; i < count && entries[i].codeOffset <= uint32_t(codeOffset); ++i) found = &entries[i];
    return found;
}

int32_t Disasm_LineNumber(const VMLineEntry* entry, const char* text) {
    if (!entry || !text) return -1;
    int64_t n = entry->textOffset;
    int64_t length = int64_t(std::strlen(text));
    // An offset past the end of the text is clamped to the last byte.
    if (length < n) n = length - 1;
    if (n < 0) return -1;
    int32_t line = 0;
    // Byte 0 is never counted. For example, "a\nb\nc" at offset 4 counts the LFs at 1 and 3,
    // giving 2.
    for (int64_t i = 1; i <= n && i < length; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

const char* Disasm_SourceLine(const VMLineEntry* entry, const char* text) {
    static char line[256];
    if (!entry || !text) return "<unknown source line>";
    size_t length = std::strlen(text);
    size_t at = entry->textOffset < length ? entry->textOffset : length;
    size_t start = at;
    while (start > 0 && text[start - 1] != '\n') --start;
    size_t n = 0;
    while (start + n < length && text[start + n] != '\r' && text[start + n] != '\n' && n < sizeof line - 1) ++n;
    std::memcpy(line, text + start, n);
    line[n] = '\0';
    return line;
}
