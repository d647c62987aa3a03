// The code generator and compiled code objects: the words each construct becomes, typed
// operations and conversions, labels, the clean-up on jumps out of constructs, and CCode's
// compile step.
#include "Compiler_Test.h"
#include "Files/Language/Code_VMBuffer.h"

#include <cstring>

namespace {
using CodeGeneration = CompilerTest;

// Masks the type with 15, so any int picks one of the 16 names and never reads past the table; the
// slots without a letter print their own number.
const char* TypeName(int type) {
    static const char* names[16] = {"d", "f", "i", "l", "b", "v", "s", "7", "8", "9", "10", "11", "12", "13", "14", "e"};
    return names[type & 15];
}

// Any opcode not listed prints "?", so an unexpected instruction shows up in the expected string
// instead of being skipped.
const char* OpName(uint8_t op) {
    switch (op) {
    case VMOP_CONV: return "conv"; case VMOP_MUL: return "mul"; case VMOP_DIV: return "div";
    case VMOP_REM: return "rem"; case VMOP_MOD: return "mod"; case VMOP_ADD: return "add";
    case VMOP_SUB: return "sub"; case VMOP_AND: return "and"; case VMOP_OR: return "or";
    case VMOP_XOR: return "xor"; case VMOP_NEG: return "neg"; case VMOP_NOT: return "not";
    case VMOP_SHL: return "shl"; case VMOP_SHR: return "shr"; case VMOP_SLT: return "slt";
    case VMOP_SLE: return "sle"; case VMOP_SEQ: return "seq"; case VMOP_SNE: return "sne";
    case VMOP_SGE: return "sge"; case VMOP_SGT: return "sgt"; case VMOP_POP: return "pop";
    case VMOP_DUP: return "dup"; case VMOP_RET: return "ret"; case VMOP_EXIT: return "exit";
    case VMOP_POPZ: return "popz"; case VMOP_B: return "b"; case VMOP_BT: return "bt";
    case VMOP_BF: return "bf"; case VMOP_PUSHENV: return "pushenv"; case VMOP_POPENV: return "popenv";
    case VMOP_PUSH: return "push"; case VMOP_CALL: return "call"; default: return "?";
    }
}

// The variable of a variable word: name@target (the operand, or "stack"), [] when indexed.
std::string VariableText(uint32_t word, int32_t operand) {
    // The bits under VMVAR_ID_MASK select the variable, shown by its name.
    std::string s = Code_Variable_Name(int32_t(word & VMVAR_ID_MASK));
    if (word & VMVAR_TARGET_IN_OPERAND) {
        // With VMVAR_INSTANCE_ID set, the operand's low 16 bits are shown offset by 100000; for
        // example, operand 5 prints as "@100005", as in the "(100005).y = 2" case. Otherwise the
        // operand prints as a signed number, such as -6.
        int32_t target = (word & VMVAR_INSTANCE_ID) ? 100000 + (operand & 0xFFFF) : operand;
        s += "@" + std::to_string(target);
    } else {
        s += "@stack";
    }
    // "[]" marks every variable word that lacks VMVAR_NO_INDEX, which is how the indexed pushes
    // and pops in the cases read.
    if (!(word & VMVAR_NO_INDEX)) s += "[]";
    return s;
}

// One instruction per line in the notation op.A.B, with operands, inline data and branch
// counts (in words, from the branch word).
std::string Listing(const VMBuffer* code) {
    // A null buffer lists as the empty string, so an expected "" covers code that compiled to no
    // bytecode at all.
    if (!code) return "";
    std::string s;
    int32_t at = 0;
    // Reads through memcpy, so an offset into m_data needs no uint32_t alignment.
    auto word = [&](int32_t offset) {
        uint32_t w;
        std::memcpy(&w, code->m_data + offset, 4);
        return w;
    };
    // Each pass takes one instruction word, then its inline data; at has already moved past the
    // word when word(at) reads that data.
    while (at < code->m_size) {
        uint32_t w = word(at);
        uint8_t op = VM_Opcode(w);
        int a = VM_FirstType(w), b = VM_SecondType(w);
        std::string line = OpName(op);
        at += 4;
        // Checked before the branch case: a popenv whose bits 16 to 23 equal VM_POPENV_EXIT_TYPES
        // prints as "popenv.exit" with no count, while other popenvs take the branch path and
        // print one, as in "popenv -2".
        if (op == VMOP_POPENV && ((w >> 16) & 0xFF) == VM_POPENV_EXIT_TYPES) {
            line = "popenv.exit";
        } else if (VM_IsBranch(op)) {
            // Counts are signed and measured in words from the branch word; positive ones get a
            // "+" so forward and backward jumps read apart, for example "bf +5" against "b -10".
            int32_t count = VM_BranchCount(w);
            line += (count >= 0 ? " +" : " ") + std::to_string(count);
        } else if (op == VMOP_PUSH) {
            line += std::string(".") + TypeName(a);
            // A special push takes its value from the operand inside the instruction word; every
            // other type reads the data that follows it.
            switch (a) {
            case VMT_SPECIAL: line += " " + std::to_string(VM_Operand(w)); break;
            case VMT_INT: line += " " + std::to_string(int32_t(word(at))); break;
            // Long and double constants are 8 inline bytes, copied out byte for byte.
            case VMT_LONG: {
                int64_t v;
                std::memcpy(&v, code->m_data + at, 8);
                line += " " + std::to_string(v);
                break;
            }
            case VMT_DOUBLE: {
                double v;
                std::memcpy(&v, code->m_data + at, 8);
                line += " " + CompilerTest::Number(v);
                break;
            }
            // The inline word is an index into the buffer's string table; the text is printed in
            // quotes.
            case VMT_STRING: line += " '" + std::string(code->String(int32_t(word(at)))) + "'"; break;
            case VMT_VAR: line += " " + VariableText(word(at), VM_Operand(w)); break;
            default: break;
            }
            // Skips the inline data by the size Disasm_OperandSize gives for the pushed type, so
            // the next loop pass lands on the next instruction.
            at += Disasm_OperandSize(a);
        } else if (op == VMOP_POP) {
            // A pop shows both types and its destination: the variable word is inline, and its
            // target comes from the instruction's operand.
            line += std::string(".") + TypeName(a) + "." + TypeName(b) + " " + VariableText(word(at), VM_Operand(w));
            at += Disasm_OperandSize(a);
        } else if (op == VMOP_CALL) {
            // The inline word indexes BuiltinFunctions and the operand is the argument count, as
            // in "call.i f3 3"; the 4 bytes are skipped by hand.
            line += std::string(".i ") + BuiltinFunctions[word(at)].name + " " + std::to_string(VM_Operand(w));
            at += 4;
        } else if (op >= VMOP_CONV && op <= VMOP_SGT && op != VMOP_NEG && op != VMOP_NOT) {
            line += std::string(".") + TypeName(a) + "." + TypeName(b);
        } else {
            line += std::string(".") + TypeName(a);
            // A dup's operand is shown only when it is nonzero, so a plain "dup.i" stays bare.
            if (op == VMOP_DUP && VM_Operand(w)) line += " " + std::to_string(VM_Operand(w));
        }
        // Joined with "; " and no trailing separator, matching the expected strings.
        s += (s.empty() ? "" : "; ") + line;
    }
    return s;
}

// Compiles text as a program (or an expression) and lists its bytecode; "error ..." when
// the compilation fails.
std::string Generate(const char* text, bool expression = false) {
    // On failure the compiler's last message is returned after "error ", so a mismatch shows why
    // the text did not compile.
    CCode code(text, expression);
    if (!code.Compile("test")) return "error " + CompilerTest::LastError();
    return Listing(code.m_bytecode);
}
} // namespace

TEST_F(CodeGeneration, ExpressionsAndAssignments) {
    struct Case {
        const char* text;
        const char* code;
    } cases[] = {
        {"foo = 5", "push.e 5; pop.v.i foo@-6"},
        {"var foo; foo = 5", "push.e 5; pop.v.i foo@-7"},
        {"foo = 100000 foo = 2.5 foo = 3000000000 foo = -0 foo = 'hi'",
         "push.i 100000; pop.v.i foo@-6; push.d 2.5; pop.v.d foo@-6; push.l 3000000000; pop.v.l foo@-6; "
         "push.e 0; pop.v.i foo@-6; push.s 'hi'; pop.v.s foo@-6"},
        {"foo = bar", "push.v bar@-6; pop.v.v foo@-6"},
        {"a[i, j] = v",
         "push.v v@-6; push.e -6; push.v i@-6; conv.v.i; push.i 32000; mul.i.i; push.v j@-6; conv.v.i; add.i.i; "
         "pop.v.v a@stack[]"},
        {"foo = a[2]", "push.e -6; push.e 2; push.v a@stack[]; pop.v.v foo@-6"},
        {"foo = obj.b", "push.v obj@-6; conv.v.i; push.v b@stack; pop.v.v foo@-6"},
        {"other.x = 1; (100005).y = 2; (200000).z = 3",
         "push.e 1; pop.v.i x@-2; push.e 2; pop.v.i y@100005; push.e 3; push.i 200000; pop.v.i z@stack"},
        {"f3(1, 'a', foo)", "push.v foo@-6; push.s 'a'; conv.s.v; push.e 1; conv.i.v; call.i f3 3; popz.v"},
        {"foo = f1(2) + 1.5", "push.e 2; conv.i.v; call.i f1 1; push.d 1.5; add.d.v; pop.v.v foo@-6"},
        {"foo = bar < 2 and baz", "push.v bar@-6; push.e 2; slt.i.v; push.v baz@-6; conv.v.b; and.b.b; pop.v.b foo@-6"},
        {"foo = (bar < 2) + 1", "push.v bar@-6; push.e 2; slt.i.v; conv.b.i; push.e 1; add.i.i; pop.v.i foo@-6"},
        {"foo = bar | 1 << 2", "push.v bar@-6; conv.v.i; push.e 4; or.i.i; pop.v.i foo@-6"},
        {"foo = -bar; foo = not bar; foo = ~bar; foo = +bar",
         "push.v bar@-6; neg.v; pop.v.v foo@-6; push.v bar@-6; conv.v.b; not.b; pop.v.b foo@-6; "
         "push.v bar@-6; conv.v.i; not.i; pop.v.i foo@-6; push.v bar@-6; pop.v.v foo@-6"},
        {"foo = bar div 2 + bar mod 2.5",
         "push.v bar@-6; push.e 2; rem.i.v; push.v bar@-6; push.d 2.5; mod.d.v; add.v.v; pop.v.v foo@-6"},
        {"foo += 1", "push.v foo@-6; push.e 1; add.i.v; pop.v.v foo@-6"},
        {"foo |= 2.5", "push.v foo@-6; push.d 2.5; conv.d.i; or.i.v; pop.v.v foo@-6"},
        {"a[f0()] -= true",
         "push.e -6; call.i f0 0; conv.v.i; push.v a@stack[]; push.e 1; sub.i.v; push.e -6; call.i f0 0; conv.v.i; "
         "pop.v.v a@stack[]"},
        {"globalvar g; var l;", ""},
    };
    // Each listing is compared whole, so any added, dropped or reordered word fails the case; the
    // source text is printed with it.
    for (const Case& c : cases) EXPECT_EQ(Generate(c.text), c.code) << c.text;
    // In expression mode the value stays on the stack with no pop; a comparison's boolean result
    // is also converted to a variable, as the conv.b.v in the second check shows.
    EXPECT_EQ(Generate("bar * 2", true), "push.v bar@-6; push.e 2; mul.i.v");
    EXPECT_EQ(Generate("bar < 2", true), "push.v bar@-6; push.e 2; slt.i.v; conv.b.v");
}

TEST_F(CodeGeneration, StatementsAndTheirBranches) {
    struct Case {
        const char* text;
        const char* code;
    } cases[] = {
        {"if a b = 1 else b = 2", "push.v a@-6; conv.v.b; bf +5; push.e 1; pop.v.i b@-6; b +4; push.e 2; pop.v.i b@-6"},
        {"while a a -= 1", "push.v a@-6; conv.v.b; bf +8; push.v a@-6; push.e 1; sub.i.v; pop.v.v a@-6; b -10"},
        {"do break until a", "b +5; push.v a@-6; conv.v.b; bf -4"},
        {"for (i = 0; i < 3; i += 1) continue",
         "push.e 0; pop.v.i i@-6; push.v i@-6; push.e 3; slt.i.v; bf +9; b +1; push.v i@-6; push.e 1; add.i.v; "
         "pop.v.v i@-6; b -12"},
        {"repeat 3 { continue }",
         "push.e 3; dup.i; push.i 0; sle.i.i; bt +8; b +1; push.i 1; sub.i.i; dup.i; conv.i.b; bt -6; popz.i"},
        {"with a exit", "push.v a@-6; conv.v.i; pushenv +3; popenv.exit; exit.i; popenv -2"},
        {"with a break", "push.v a@-6; conv.v.i; pushenv +2; b +3; popenv -1; b +2; popenv.exit"},
        {"switch k { case 1: a = 1 case 'x': default: a = 2 }",
         "push.v k@-6; dup.v; push.e 1; seq.i.v; bt +8; dup.v; push.s 'x'; seq.s.v; bt +6; b +5; b +7; push.e 1; "
         "pop.v.i a@-6; push.e 2; pop.v.i a@-6; popz.v"},
        {"switch k { case 1: a = 1 case 2: }",
         "push.v k@-6; dup.v; push.e 1; seq.i.v; bt +6; dup.v; push.e 2; seq.i.v; bt +5; b +4; push.e 1; pop.v.i a@-6; "
         "popz.v"},
        // A continue out of a switch drops the switch value first; exit drops every held value.
        {"while 1 switch k { case 1: continue; exit }",
         "push.e 1; conv.i.b; bf +14; push.v k@-6; dup.v; push.e 1; seq.i.v; bt +2; b +5; popz.v; b -11; popz.v; "
         "exit.i; popz.v; b -15"},
        {"repeat 2 exit", "push.e 2; dup.i; push.i 0; sle.i.i; bt +9; popz.i; exit.i; push.i 1; sub.i.i; dup.i; "
                          "conv.i.b; bt -7; popz.i"},
        {"return 1", "push.e 1; conv.i.v; ret.v"},
        {"break continue", ""},
        {"", ""},
    };
    // An empty program and one holding only break and continue both list as "", since neither
    // produces any word.
    for (const Case& c : cases) EXPECT_EQ(Generate(c.text), c.code) << c.text;
}

TEST_F(CodeGeneration, CompiledCodeObjects) {
    {
        // An expression of constants folds at compile time: the kind becomes constant, the value 5
        // is kept and no bytecode is made.
        CCode code("2 + 3", true);
        ASSERT_TRUE(code.Compile("a\tname with blanks"));
        EXPECT_EQ(code.m_kind, CODE_KIND_CONSTANT);
        EXPECT_EQ(code.m_constant.real, 5);
        EXPECT_EQ(code.m_bytecode, nullptr);
        // The tab and blanks in the given name each become an underscore.
        EXPECT_STREQ(code.m_name, "a_name_with_blanks");
        // Compile refuses to run twice on one object and reports it as an internal error at
        // position 1.
        EXPECT_FALSE(code.Compile("again"));
        EXPECT_EQ(LastError(), "position 1: Internal Error: Recompiling compiled code.");
    }
    {
        // Declarations and a comment compile successfully but leave nothing to run, so the
        // bytecode stays null.
        CCode code("var a; // nothing to run", false);
        ASSERT_TRUE(code.Compile("empty"));
        EXPECT_TRUE(code.m_compiled);
        EXPECT_EQ(code.m_bytecode, nullptr);
    }
    {
        // A failed compile leaves m_compiled false and writes the line, its text and the position
        // into Code_Error_CompileText.
        CCode code("a = ", false);
        EXPECT_FALSE(code.Compile("bad"));
        EXPECT_FALSE(code.m_compiled);
        EXPECT_EQ(std::string(Code_Error_CompileText),
                  "Error in code at line 1:\n   a = \n\nat position 5: Unexpected symbol in expression.");
    }
    // The same text compiles to the same bytes.
    const char* text = "var i; for (i = 0; i < 10; i += 1) { s = 'x' + string_of(i) switch i { case 2: break } }";
    // string_of is registered with one argument and no function before compiling, so the call
    // resolves; these tests only compile the code and never run it.
    Code_Function_Add("string_of", nullptr, 1);
    CCode first(text, false), second(text, false);
    // Two separate objects compile the same text, so matching sizes and bytes show the output
    // depends on nothing but the text.
    ASSERT_TRUE(first.Compile("one") && second.Compile("two"));
    ASSERT_EQ(first.m_bytecode->m_size, second.m_bytecode->m_size);
    EXPECT_EQ(std::memcmp(first.m_bytecode->m_data, second.m_bytecode->m_data, size_t(first.m_bytecode->m_size)), 0);
}

TEST_F(CodeGeneration, TheTreeInterpreterGetsNoBytecode) {
    // With the new execution engine off, compiling builds only the tree held in m_root.
    Runner_Switches.newExecutionEngine = false;
    CCode code("a = 1", false);
    EXPECT_TRUE(code.Compile("tree"));
    // The switch is set back before the checks, because a failing ASSERT returns early and would
    // otherwise leave it off for later tests.
    Runner_Switches.newExecutionEngine = true;
    EXPECT_EQ(code.m_bytecode, nullptr);
    ASSERT_NE(code.m_root, nullptr);
    EXPECT_EQ(Dump(*code.m_root), "{block {a@@-6 = 1}}");
}
