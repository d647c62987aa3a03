// The bytecode format: instruction words, the emitter's encodings, buffer growth, line lookups.
#include "Files/Language/Code_VMBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Copies the emitted bytes, up to Offset(), as 32-bit words; capacity past the write position is
// left out.
std::vector<uint32_t> Words(const VMWriteBuffer& b) {
    std::vector<uint32_t> out(size_t(b.Offset() / 4));
    std::memcpy(out.data(), b.m_data, out.size() * 4);
    return out;
}
} // namespace

// Packing and unpacking agree: a negative operand comes back sign-extended, and branch counts of
// -1 and 1 survive the round trip. Double and long operands take 8 inline bytes.
TEST(Code_VMBuffer, WordFieldsAndOperandSizes) {
    uint32_t w = VM_Word(VMOP_PUSH, VMT_SPECIAL, 0, -5);
    EXPECT_EQ(w, 0xC00FFFFBu);
    EXPECT_EQ(VM_Operand(w), -5);
    EXPECT_EQ(VM_FirstType(VM_Word(VMOP_ADD, VMT_INT, VMT_VAR)), VMT_INT);
    EXPECT_EQ(VM_SecondType(VM_Word(VMOP_ADD, VMT_INT, VMT_VAR)), VMT_VAR);
    EXPECT_EQ(VM_BranchCount(VM_BranchWord(VMOP_B, -1)), -1);
    EXPECT_EQ(VM_BranchCount(VM_BranchWord(VMOP_B, 1)), 1);
    EXPECT_EQ(VM_BranchWord(VMOP_B, -1), 0xB7FFFFFFu);
    EXPECT_EQ(Disasm_OperandSize(0x15), 4);
    EXPECT_EQ(Disasm_OperandSize(15), 0);
    EXPECT_EQ(Disasm_OperandSize(VMT_DOUBLE), 8);
    EXPECT_EQ(Disasm_OperandSize(VMT_LONG), 8);
    EXPECT_TRUE(VM_HasInlineData(VMOP_PUSH) && VM_HasInlineData(VMOP_CALL) && VM_HasInlineData(VMOP_POP));
    EXPECT_FALSE(VM_HasInlineData(VMOP_DUP));
    EXPECT_TRUE(VM_IsBranch(VMOP_POPENV) && !VM_IsBranch(VMOP_BREAK) && !VM_IsBranch(VMOP_PUSH));
}

// Four words fill 16 bytes, so the fifth doubles the capacity to 32 and keeps the first four;
// Finish then trims m_size to the 20 bytes written.
TEST(Code_VMBuffer, GrowsByDoublingAndKeepsWords) {
    VMWriteBuffer b(16);
    for (uint32_t i = 1; i <= 5; ++i) b.EmitWord(i);
    EXPECT_EQ(b.m_size, 32);
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    b.Finish();
    EXPECT_EQ(b.m_size, 20);
}

// The trailing numbers are byte offsets, so a word's index is offset / 4: the double fills w[1]
// and w[2], and the push.e is w[3].
TEST(Code_VMBuffer, EmitterEncodings) {
    VMWriteBuffer b;
    b.EmitPushDouble(2.5);                      // 0: word + 8 bytes
    b.EmitPushE(-5);                            // 12
    b.EmitPushVariable(7, -1, false);           // 16: self, no index
    b.EmitPushVariable(7, 100003, false);       // 24: an instance id
    b.EmitPopVariable(VMT_INT, 9, VMWriteBuffer::kTargetOnStack, true); // 32
    b.EmitCall(100002, 3);                      // 40
    b.EmitPushString("ab");                     // 48
    b.EmitPushString("ab");                     // 56: same index
    b.EmitPushLong(-2);                         // 64
    std::vector<uint32_t> w = Words(b);
    double d;
    std::memcpy(&d, &w[1], 8);
    EXPECT_EQ(w[0], VM_Word(VMOP_PUSH, VMT_DOUBLE));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(w[3], 0xC00FFFFBu);
    EXPECT_EQ(w[4], VM_Word(VMOP_PUSH, VMT_VAR, 0, -1));
    EXPECT_EQ(w[5], 7u | VMVAR_NO_INDEX | VMVAR_TARGET_IN_OPERAND);
    EXPECT_EQ(VM_Operand(w[6]), 3);
    // The instance id 100003 arrives as operand 3, with the instance-id flag set on the variable
    // word.
    EXPECT_EQ(w[7], 7u | VMVAR_NO_INDEX | VMVAR_TARGET_IN_OPERAND | VMVAR_INSTANCE_ID);
    EXPECT_EQ(w[8], VM_Word(VMOP_POP, VMT_VAR, VMT_INT));
    EXPECT_EQ(w[9], 9u);
    EXPECT_EQ(w[10], VM_Word(VMOP_CALL, VMT_INT, 0, 3));
    EXPECT_EQ(w[11], 100002u);
    // Both pushes of "ab" use string index 0: a repeated string reuses its entry, so index 1 is
    // null.
    EXPECT_EQ(w[13], 0u);
    EXPECT_EQ(w[15], 0u);
    EXPECT_STREQ(b.String(0), "ab");
    EXPECT_EQ(b.String(1), nullptr);
    EXPECT_EQ(w[17], 0xFFFFFFFEu);
    EXPECT_EQ(w[18], 0xFFFFFFFFu);
}

// Counts run in words from the branch word itself: the b at byte 4 aimed at 0 gives -1, and the bf
// at byte 8 patched to 16 gives (16 - 8) / 4 = 2.
TEST(Code_VMBuffer, BranchesCountWordsFromTheBranchWord) {
    VMWriteBuffer b;
    b.EmitPushE(1);
    b.EmitBranch(VMOP_B, 0);                     // back one word
    int32_t forward = b.EmitBranchForward(VMOP_BF);
    b.EmitPushE(2);
    b.PatchBranch(forward, b.Offset());
    std::vector<uint32_t> w = Words(b);
    EXPECT_EQ(VM_Opcode(w[1]), VMOP_B);
    EXPECT_EQ(VM_BranchCount(w[1]), -1);
    EXPECT_EQ(VM_Opcode(w[2]), VMOP_BF);
    EXPECT_EQ(VM_BranchCount(w[2]), 2);
}

// Re-adding at code offset 12 before anything is emitted replaces that entry, and a new code
// offset with the same text adds none, so two entries remain.
TEST(Code_VMBuffer, LineLookups) {
    const char* text = "a = 1;\nb = 2;\r\nc = 3 + x;";
    VMWriteBuffer table;
    table.AddLineEntry(0, 0);
    table.AddLineEntry(12, 7);
    table.AddLineEntry(12, 16); // nothing emitted since: replaces the entry
    table.AddLineEntry(20, 16); // same text: no new entry
    table.Finish();
    EXPECT_EQ(table.m_size, 16);
    // A lookup takes the last entry at or before the code offset: 4 finds (0, 0) and 40 finds (12,
    // 16). Lines count from 0.
    EXPECT_EQ(Disasm_LineNumber(Disasm_FindLineEntry(&table, 4), text), 0);
    const VMLineEntry* third = Disasm_FindLineEntry(&table, 40);
    EXPECT_EQ(Disasm_LineNumber(third, text), 2);
    // Text offset 16 lies inside the third line; the whole line comes back, from its start up to
    // its break and without the \r, as entry (0, 9) gives "b = 2;".
    EXPECT_STREQ(Disasm_SourceLine(third, text), "c = 3 + x;");
    VMLineEntry second{0, 9};
    EXPECT_STREQ(Disasm_SourceLine(&second, text), "b = 2;");
    EXPECT_EQ(Disasm_FindLineEntry(nullptr, 0), nullptr);
    EXPECT_EQ(Disasm_LineNumber(nullptr, text), -1);
    EXPECT_STREQ(Disasm_SourceLine(nullptr, text), "<unknown source line>");
    std::string longLine(300, 'x');
    VMLineEntry first{0, 0};
    EXPECT_EQ(std::strlen(Disasm_SourceLine(&first, longLine.c_str())), 255u);
}
