// Code_VMBuffer: the bytecode: the instruction word, the stack item types, the opcodes, the
// variable word, the buffers that hold code and line tables, the emitter the code generator
// writes through, and the lookups from a code position to its source line.
//
// Instruction word, 32 bits, little-endian, no padding between instructions:
//   bits 24-31 opcode | bits 20-23 second type | bits 16-19 first type | bits 0-15 operand (s16)
// Branch class (b, bt, bf, pushenv, popenv): bits 0-23 are a signed count of 32-bit words
// from the branch word itself to its target (target = word address + 4 * count).
// An opcode with bit 6 set (pop, push, call, break) is followed by inline data whose size the
// first type gives (Disasm_OperandSize). "op.A.B" names A the first type, B the second.
//
// Operand order of the two-type operations: the right operand is the top item, of the first
// type; the left operand lies below it, of the second type (add.R.L pushes left + right).
//
// Opcodes; stack effect written [below ... top] -> [result]:
//   conv.F.T          [x:F] -> [x:T]
//   mul/div/rem/mod/add/sub/and/or/xor/shl/shr.R.L
//                     [l:L r:R] -> [l op r]   (rem is the language's `div`)
//   neg.T, not.T      [x:T] -> [-x], [~x or !x]
//   slt/sle/seq/sne/sge/sgt.R.L
//                     [l:L r:R] -> [bool]     (numbers compare with the epsilon)
//   pop.v.T, var word inline   [target:i? index:i? x:T]... see below -> []
//   pop.i.T, var word inline   same as pop.v.T, but the value is on top of target and index
//   pop.e.T (n)       moves the top item (swap when low byte * 4 is the item's nominal size;
//                     then drops high byte * 4 nominal bytes)
//   dup.T (n)         [x] -> [x x]            (n = 0; n > 0 repeats n + 1 items)
//   ret.T             [x:T] -> returns x from the script call (or ends the code with x)
//   exit.T            leaves the script call (its value is the real 0) or ends the code
//   popz.T            [x:T] -> []
//   b (count)         jumps
//   bt/bf (count)     [b:b] -> [], jumps when true / false
//   pushenv (count)   [target:i] -> [env]; count leads to the matching popenv (the body is
//                     skipped to it when there is nothing to visit)
//   popenv (count)    next instance: jumps back by count to the body; else [env] -> []
//                     type byte 0xF0: leaves the `with` at once, [env] -> []
//   push.T, T inline  [] -> [x:T]; push.e (n) pushes n as .i; push.v reads a variable:
//                     [target:i? index:i?] -> [value:v]
//   call.i (argc), function id inline (s32)
//                     [arg(n-1):v ... arg0:v] -> [result:v]  (argument 0 on top)
//   break.e (n)       n = -1: the .i on top must be an array index 0..31999; n = 0: breakpoint
//
// Variable word (inline data of push.v, pop.v and pop.i):
//   bits 0-28 variable id; bit 29 the target is the operand (else a .i item on the stack);
//   bit 30 add 100000 to the target; bit 31 no array index (else a .i item on the stack).
//   On the stack the target lies below the index: the index is popped first.
//
// String operands (push.s) are 4-byte indices into the code's string table (VMBuffer
// strings), or, for code from the resource file, into its string table: never pointers.
#pragma once
#include <cstddef>
#include <cstdint>

// Stack item types (the type fields).
enum VMType : uint8_t {
    VMT_DOUBLE = 0,   // .d f64, inline 8 bytes
    VMT_FLOAT = 1,    // .f f32, inline 4 bytes
    VMT_INT = 2,      // .i s32, inline 4 bytes
    VMT_LONG = 3,     // .l s64, inline 8 bytes (low word first)
    VMT_BOOL = 4,     // .b 0 or 1 in the whole word, inline 4 bytes
    VMT_VAR = 5,      // .v a ScriptValue; inline: the variable word
    VMT_STRING = 6,   // .s a memory-manager text owned by the item; inline: string index
    VMT_SPECIAL = 15, // .e no inline data; push.e pushes its operand as .i
};

enum VMOpcode : uint8_t {
    VMOP_CONV = 0x03,
    VMOP_MUL = 0x04,
    VMOP_DIV = 0x05,
    VMOP_REM = 0x06,
    VMOP_MOD = 0x07,
    VMOP_ADD = 0x08,
    VMOP_SUB = 0x09,
    VMOP_AND = 0x0A,
    VMOP_OR = 0x0B,
    VMOP_XOR = 0x0C,
    VMOP_NEG = 0x0D,
    VMOP_NOT = 0x0E,
    VMOP_SHL = 0x0F,
    VMOP_SHR = 0x10,
    VMOP_SLT = 0x11,
    VMOP_SLE = 0x12,
    VMOP_SEQ = 0x13,
    VMOP_SNE = 0x14,
    VMOP_SGE = 0x15,
    VMOP_SGT = 0x16,
    VMOP_POP = 0x41,
    VMOP_DUP = 0x82,
    VMOP_RET = 0x9D,
    VMOP_EXIT = 0x9E,
    VMOP_POPZ = 0x9F,
    VMOP_B = 0xB7,
    VMOP_BT = 0xB8,
    VMOP_BF = 0xB9,
    VMOP_PUSHENV = 0xBB,
    VMOP_POPENV = 0xBC,
    VMOP_PUSH = 0xC0,
    VMOP_CALL = 0xDA,
    VMOP_BREAK = 0xFF,
};

// Opcode classes, read from the opcode's bits.
constexpr bool VM_HasInlineData(uint8_t opcode) { return (opcode & 0x40) != 0; }
constexpr bool VM_IsBranch(uint8_t opcode) { return (opcode & 0x20) != 0 && opcode != VMOP_BREAK; }

// The variable word.
constexpr uint32_t VMVAR_ID_MASK = 0x1FFFFFFFu;
constexpr uint32_t VMVAR_TARGET_IN_OPERAND = 1u << 29;
constexpr uint32_t VMVAR_INSTANCE_ID = 1u << 30; // target + 100000
constexpr uint32_t VMVAR_NO_INDEX = 1u << 31;

// The type byte of popenv that leaves a `with` block at once.
constexpr uint8_t VM_POPENV_EXIT_TYPES = 0xF0;

// An instruction word.
constexpr uint32_t VM_Word(uint8_t opcode, uint8_t firstType = 0, uint8_t secondType = 0, int32_t operand = 0) {
    return uint32_t(opcode) << 24 | uint32_t(secondType & 15) << 20 | uint32_t(firstType & 15) << 16 |
           (uint32_t(operand) & 0xFFFFu);
}
// A branch word with a signed word count (the low 24 bits).
constexpr uint32_t VM_BranchWord(uint8_t opcode, int32_t count) {
    return uint32_t(opcode) << 24 | (uint32_t(count) & 0xFFFFFFu);
}
constexpr uint8_t VM_Opcode(uint32_t word) { return uint8_t(word >> 24); }
constexpr uint8_t VM_FirstType(uint32_t word) { return uint8_t(word >> 16) & 15; }
constexpr uint8_t VM_SecondType(uint32_t word) { return uint8_t(word >> 20) & 15; }
constexpr int32_t VM_Operand(uint32_t word) { return int16_t(uint16_t(word)); }
constexpr int32_t VM_BranchCount(uint32_t word) { return int32_t(word << 8) >> 8; }

// The inline size of a type (taken modulo 16): 8 for .d and .l, 4 for .f .i .b .v .s, else 0.
int32_t Disasm_OperandSize(int32_t type);

// Finished code, or a line table: size bytes at data. A buffer over bytes of the resource
// file views them (never frees them); every other buffer owns its data and its strings.
class VMBuffer {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    VMBuffer() = default;
    // A view of bytes that live elsewhere (the resource file).
    VMBuffer(uint8_t* data, int32_t size);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // The text of string index i; null outside the table. Code without a table of its own
    // (code of the resource file) reads the resource file's table.
    const char* String(int32_t index) const;

    int32_t m_size = 0;         // bytes (the capacity while a VMWriteBuffer is written)
    uint8_t* m_data = nullptr;
    char** m_strings = nullptr; // owned texts that push.s indexes; null: the resource file's
    int32_t m_stringCount = 0;
    int32_t m_stringCapacity = 0;
    bool m_ownsData = true;
    void* m_form = nullptr;     // the interpreter's own form of the bytes (Code_VMFuse)
};

// One line-table entry: a code offset and the offset in the source text it came from. Entries
// stand in increasing code offset; the one that describes a position is the last whose code
// offset is not above it.
struct VMLineEntry {
    uint32_t codeOffset;
    uint32_t textOffset;
};

// The growing buffer code is written into. It starts with capacity bytes and doubles when
// full; Finish makes m_size the written length, after which it is read as a VMBuffer.
class VMWriteBuffer : public VMBuffer {
  public:
    explicit VMWriteBuffer(int32_t capacity = 16);

    // Room for n more bytes (the capacity doubles until they fit); returns the capacity.
    int32_t Reserve(int32_t n);
    // Bytes written so far: the offset the next word gets.
    int32_t Offset() const { return int32_t(m_write - m_data); }
    // The word at a byte offset already written.
    uint32_t WordAt(int32_t offset) const;
    void SetWordAt(int32_t offset, uint32_t word);
    // m_size becomes the written length.
    void Finish();

    // Raw writers.
    void EmitWord(uint32_t word);
    void EmitWords(int32_t count, const uint32_t* words);
    void WriteReal(double value);    // two words, low first
    void WriteInt64(int64_t value);  // two words, low first
    void WriteFloat(float value);    // its four bytes
    void WriteInt(int32_t value);    // an integer, a variable word or a string index
    void WriteBool(bool value);      // 1 or 0

    // A copy of text in this code's string table (equal texts share one index); the index.
    int32_t AddString(const char* text);

    // Instructions. Each appends one word and its inline data.
    void EmitOp(uint8_t opcode, uint8_t type);                        // neg not dup ret exit popz
    void EmitOp2(uint8_t opcode, uint8_t firstType, uint8_t secondType); // conv, operations, compares
    void EmitPushE(int32_t value);           // push.e: -32768..32767 as one word, pushes .i
    void EmitPushInt(int32_t value);         // push.i
    void EmitPushLong(int64_t value);        // push.l
    void EmitPushDouble(double value);       // push.d
    void EmitPushFloat(float value);         // push.f
    void EmitPushBool(bool value);           // push.b
    void EmitPushString(const char* text);   // push.s with the text's string index
    // push.v / pop.v.T of variable id. target: an InstanceTarget kept in the word (-7..-1, an
    // object index up to 32767, an instance id from 100000 to 165535), or kTargetOnStack for
    // a .i target the code pushed first. indexed: a .i array index was pushed (after the
    // target). The value of a pop.v lies below the target and index.
    static constexpr int32_t kTargetOnStack = INT32_MIN;
    void EmitPushVariable(int32_t id, int32_t target, bool indexed);
    void EmitPopVariable(uint8_t valueType, int32_t id, int32_t target, bool indexed);
    // call.i of function id (a built-in index, 100000 + script, 500000 + extension).
    void EmitCall(int32_t functionId, int32_t argumentCount);
    void EmitDup(uint8_t type, int32_t extra = 0);
    // A branch to a known offset; or a forward branch, returned as the offset to patch.
    void EmitBranch(uint8_t opcode, int32_t targetOffset);
    int32_t EmitBranchForward(uint8_t opcode);
    // Points the branch word at offset to target, keeping its opcode byte.
    void PatchBranch(int32_t offset, int32_t targetOffset);
    // popenv with the 0xF0 type byte: leaves the innermost `with` at once.
    void EmitPopEnvExit();

    // Line table writer (on the buffer that holds the line table): appends {code, text}
    // unless the last entry already names that text offset.
    void AddLineEntry(int32_t codeOffset, int32_t textOffset);

  private:
    uint8_t* m_write;
};

// Line lookups on a line table and the text its entries point into.
// The entry that describes code offset, null when the table has none (or no table).
const VMLineEntry* Disasm_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset);
// The line feeds among text bytes 1..n, n the entry's text offset (clamped to the text): the
// first line is 0; -1 without an entry or text.
int32_t Disasm_LineNumber(const VMLineEntry* entry, const char* text);
// The line that holds the entry's text offset, up to its CR or LF, at most 255 bytes, in a
// static buffer the next call overwrites; "<unknown source line>" without an entry.
const char* Disasm_SourceLine(const VMLineEntry* entry, const char* text);
