// Calls into a library of the test tree through the external_ built-ins (every argument
// shape, the fixed-arity forms, the decorated names, the define errors, freeing, "-ext"), and
// the extension packages of a resource file's EXTN chunk routed to the same library.
#include "Builtin_Call.h"
#include "File_Test.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Function_Misc.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Support/Support_DLL.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct DLLCalls : FileFoldersT<BuiltinTest> {
    void SetUp() override {
        FileFoldersT<BuiltinTest>::SetUp();
        fs::copy_file(fs::path(WARPLINE_TEST_LIBRARIES) / "extcalls.so", program / "extcalls.so");
        // Calls can be switched off for the whole process, so SetUp and TearDown both switch them
        // back on. A test that fails while calls are off therefore cannot leave later tests
        // answering zero.
        DLL_SetCallsDisabled(false);
        // Clearing the output here leaves only this test's own lines for Quiet() and Reported() to
        // inspect.
        Output().clear(); // the folders' own lines
    }
    void TearDown() override {
        DLL_SetCallsDisabled(false);
        FileFoldersT<BuiltinTest>::TearDown();
    }
    // external_define("extcalls.dll", name, cdecl, result type, count, types...)
    static Value Define(const char* name, int resultType, std::vector<int> types) {
        // Five fixed slots come first (library, function, convention, result kind, count), then
        // one kind per argument. A function of 16 arguments therefore makes a vector of 21 values.
        std::vector<ScriptValue> a(5 + types.size());
        Value dll("extcalls.dll"), fn(name);
        Code_CopyValue(&a[0], &dll.v);
        Code_CopyValue(&a[1], &fn.v);
        a[2].real = 0;
        a[3].real = resultType;
        // The count always comes from the types vector, so this helper never builds the count
        // mismatches that DefinitionErrorsAreReported writes out by hand.
        a[4].real = double(types.size());
        for (size_t i = 0; i < types.size(); ++i) a[5 + i].real = types[i];
        Value r;
        // The built-in writes the new id, or its error answer, into r. No instances are involved,
        // so self and other are null.
        F_ExternalDefine(&r.v, nullptr, nullptr, int32_t(a.size()), a.data());
        // The copies own their strings, so each one is freed after the call; r is a separate value
        // and survives.
        for (ScriptValue& v : a) Code_FreeValue(&v);
        return r;
    }
    static Value CallWith(BuiltinFunction f, std::vector<Value> args) {
        std::vector<ScriptValue> a(args.size());
        for (size_t i = 0; i < args.size(); ++i) Code_CopyValue(&a[i], &args[i].v);
        Value r;
        // An empty argument list passes a null array instead of the data pointer of an empty
        // vector.
        f(&r.v, nullptr, nullptr, int32_t(a.size()), a.empty() ? nullptr : a.data());
        for (ScriptValue& v : a) Code_FreeValue(&v);
        return r;
    }
    // The library counts the calls it serves, and "calls" answers that count. Tests take a reading
    // before and after a stretch of refused calls; equal readings show that none of those calls
    // ran inside the library.
    static double Calls() {
        Value id = Define("calls", 0, {});
        return CallWith(F_ExternalCall, {id}).Real();
    }
};
} // namespace

// Each case defines one library function with external_define and calls it through external_call,
// with the id first. The expected reals fit these shapes: weighN sums each argument times its
// position (1·1+2·1+3·1+4·1+5·2 = 20; 1+2+…+16 = 136). mix4 gives 1000·a + 100·len(b) + 10·c +
// len(d), so 7, "abc", 4, "hello" give 7000+300+40+5 = 7345.
TEST_F(DLLCalls, EachArgumentShapeArrivesInItsPlace) {
    struct Case {
        const char* name;
        int resultType;
        std::vector<int> types;
        std::vector<Value> args;
        double real;
        const char* text; // expected text result, null for a real
    } cases[] = {
        {"add2", 0, {0, 0}, {1.5, 2.25}, 3.75, nullptr},
        {"weigh5", 0, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 2}, 20, nullptr},
        {"weigh16", 0, std::vector<int>(16, 0), std::vector<Value>(16, Value(1)), 136, nullptr},
        {"mix4", 0, {0, 1, 0, 1}, {7, "abc", 4, "hello"}, 7345, nullptr},
        {"join2", 1, {1, 1}, {"left", "right"}, 0, "left+right"},
        {"hello", 1, {}, {}, 0, "hello"},
        {"number_of", 0, {1}, {"four"}, 4, nullptr},
    };
    for (Case& c : cases) {
        Value id = Define(c.name, c.resultType, c.types);
        // A negative id means the definition failed; the assertion stops the loop before that id
        // is ever called.
        ASSERT_GE(id.Real(), 0) << c.name;
        std::vector<Value> args{id};
        for (const Value& v : c.args) args.push_back(v);
        Value r = CallWith(F_ExternalCall, args);
        if (c.text) EXPECT_EQ(r.Text(), c.text) << c.name;
        else EXPECT_EQ(r.Real(), c.real) << c.name;
    }
    // No valid define or call in the table may write an error line.
    EXPECT_TRUE(Quiet());

    // A text result that is a null pointer is a string without text.
    Value none = Define("nothing", 1, {});
    // "nothing" is declared with result kind 1 (text) and answers a null pointer.
    Value r = CallWith(F_ExternalCall, {none});
    EXPECT_EQ(r.v.kind, VALUE_STRING);
    EXPECT_EQ(r.v.str, nullptr);
}

// Unlike external_define, these forms take no convention and no count. The 2-argument form reads
// the result kind, then one kind per argument; the 0- and 5-argument forms read only the result
// kind. Each matching call form takes the id and exactly that many values.
TEST_F(DLLCalls, FixedArityFormsDefineAndCall) {
    Value add = CallWith(F_ExternalDefine2, {"extcalls.dll", "add2", 0, 0, 0});
    EXPECT_EQ(CallWith(F_ExternalCall2, {add, 2, 3}).Real(), 5);
    Value weigh = CallWith(F_ExternalDefine5, {"extcalls.dll", "weigh5", 0});
    // weigh5 with 1, 0, 0, 0, 1 gives 1·1 + 5·1 = 6.
    EXPECT_EQ(CallWith(F_ExternalCall5, {weigh, 1, 0, 0, 0, 1}).Real(), 6);
    Value hello = CallWith(F_ExternalDefine0, {"extcalls.dll", "hello", 1});
    EXPECT_EQ(CallWith(F_ExternalCall0, {hello}).Text(), "hello");
    Value join = CallWith(F_ExternalDefine2, {"extcalls.dll", "join2", 1, 1, 1});
    EXPECT_EQ(CallWith(F_ExternalCall2, {join, "a", "b"}).Text(), "a+b");
    EXPECT_TRUE(Quiet());
}

TEST_F(DLLCalls, TheDeclaredKindDecidesWhatIsPassedAndAWrongCountCallsNothing) {
    Value mix = Define("mix4", 0, {0, 1, 0, 1});
    // A real where a text is declared passes a null pointer; a text where a real is declared
    // passes its real part (0).
    EXPECT_EQ(CallWith(F_ExternalCall, {mix, "xy", 5, 2, "abc"}).Real(), 0 + 100 * -1 + 10 * 2 + 3);
    double before = Calls();
    // Three values against four declared kinds are refused and answer 0, and so are five values on
    // the next line.
    EXPECT_EQ(CallWith(F_ExternalCall, {mix, 1, "a", 2}).Real(), 0);
    EXPECT_EQ(CallWith(F_ExternalCall, {mix, 1, "a", 2, "b", 3}).Real(), 0);
    // No function was defined with id 1000, so the call answers 0.
    EXPECT_EQ(CallWith(F_ExternalCall, {1000, 1}).Real(), 0);
    // An unchanged count shows that none of the three refused calls reached the library.
    EXPECT_EQ(Calls(), before);
}

// The name follows the 32-bit stdcall pattern "_name@bytes". Each real adds 8 bytes and each text
// pointer 4, so two reals give 16, a real and a text give 12, and no arguments give 0.
TEST(DLLNames, TheDecoratedNameCountsTheArgumentBytes) {
    const int32_t reals[2] = {0, 0}, mixed[2] = {0, 1};
    EXPECT_EQ(DLL_DecoratedName("f", 2, reals), "_f@16");
    EXPECT_EQ(DLL_DecoratedName("f", 2, mixed), "_f@12");
    EXPECT_EQ(DLL_DecoratedName("f", 0, nullptr), "_f@0");
}

TEST_F(DLLCalls, DefinitionErrorsAreReported) {
    // Here 17 kinds are declared with a count of 17, one above the limit of 16 arguments.
    std::vector<Value> args{"extcalls.dll", "weigh16", 0, 0, 17};
    for (int i = 0; i < 17; ++i) args.push_back(0);
    EXPECT_EQ(CallWith(F_ExternalDefine, args).Real(), 0);
    EXPECT_TRUE(Reported("DLL functions can have at most 16 arguments"));
    // Dropping one kind leaves 16 kinds against a count of 17, which is reported as a count
    // mismatch instead.
    args.pop_back();
    EXPECT_EQ(CallWith(F_ExternalDefine, args).Real(), 0);
    EXPECT_TRUE(Reported("Wrong number of arguments to external_define()"));
    // Four values are fewer than the five fixed slots.
    EXPECT_EQ(CallWith(F_ExternalDefine, {"extcalls.dll", "add2", 0, 0}).Real(), 0);
    EXPECT_TRUE(Reported("Wrong number of arguments to external_define()"));
    // A count of 5 with a text kind in the third place is refused, because only functions of up to
    // 4 arguments may take texts.
    EXPECT_EQ(CallWith(F_ExternalDefine, {"extcalls.dll", "weigh5", 0, 0, 5, 0, 0, 1, 0, 0}).Real(), 0);
    EXPECT_TRUE(Reported("DLL functions with more than 4 arguments cannot have string arguments"));

    struct Missing {
        const char* dll;
        const char* name;
    } missing[] = {{"extcalls.dll", "no_such_function"}, {"absent.dll", "add2"}};
    for (const Missing& m : missing) {
        // A missing function or a missing library answers -1, unlike the malformed definitions
        // above, which answer 0.
        EXPECT_EQ(CallWith(F_ExternalDefine, {m.dll, m.name, 0, 0, 0}).Real(), -1) << m.dll;
        EXPECT_TRUE(Reported("Error defining an external function.")) << m.dll;
    }
}

// Only libraries inside the program folder are defined. A copy in the save area or in base answers
// -1 even with identical bytes, while the program folder's own copy gets an id when named by its
// absolute path.
TEST_F(DLLCalls, CodeIsNeverLoadedFromTheSaveAreaOrAnOutsidePath) {
    fs::create_directories(save);
    fs::copy_file(program / "extcalls.so", save / "saved.so");
    fs::copy_file(program / "extcalls.so", base / "outside.so");
    const int32_t none[1] = {0};
    EXPECT_EQ(DLL_Define("saved.dll", "calls", 0, 0, none, false), -1);
    EXPECT_EQ(DLL_Define((base / "outside.so").c_str(), "calls", 0, 0, none, false), -1);
    EXPECT_GE(DLL_Define((program / "extcalls.so").c_str(), "calls", 0, 0, none, false), 0);
}

// Both definitions of add2 keep their own record of the same library.
TEST_F(DLLCalls, FreeUnloadsEveryRecordOfExactlyThatPath) {
    Value first = Define("add2", 0, {0, 0});
    Value second = Define("add2", 0, {0, 0});
    // BundleMap gives the path as the records store it. external_free matches that exact text, so
    // the name used at definition frees nothing.
    std::string stored = BundleMap("extcalls.so");
    CallWith(F_ExternalFree, {"extcalls.dll"}); // another form of the path: nothing
    EXPECT_EQ(CallWith(F_ExternalCall, {second, 1, 1}).Real(), 2);
    CallWith(F_ExternalFree, {stored.c_str()});
    // After the free, both ids answer 0, not only the one defined first.
    EXPECT_EQ(CallWith(F_ExternalCall, {first, 1, 1}).Real(), 0);
    EXPECT_EQ(CallWith(F_ExternalCall, {second, 1, 1}).Real(), 0);
    Value again = Define("add2", 0, {0, 0}); // loads the library again
    EXPECT_EQ(CallWith(F_ExternalCall, {again, 1, 1}).Real(), 2);
}

TEST_F(DLLCalls, WithCallsOffEveryCallAnswersZero) {
    Value add = Define("add2", 0, {0, 0});
    Value hello = Define("hello", 1, {});
    double before = Calls();
    // With calls off, the text function answers the real 0 as well. The unchanged count after
    // calls are back on shows that nothing reached the library in between.
    DLL_SetCallsDisabled(true);
    EXPECT_EQ(CallWith(F_ExternalCall, {add, 1, 1}).Real(), 0);
    EXPECT_EQ(CallWith(F_ExternalCall, {hello}).Real(), 0);
    DLL_SetCallsDisabled(false);
    EXPECT_EQ(Calls(), before);
}

// Registering the built-ins with the steam switch on leaves the external_ functions out of the
// table, while others such as window_handle stay. The table is freed before each registration so
// that registration starts from empty.
TEST(DLLSteamMode, LeavesOutTheDllBuiltins) {
    Code_Function_Free();
    Runner_Switches.steam = true;
    Misc_RegisterFunctions();
    // The switch goes back off right after registration, so no later test runs in steam mode.
    Runner_Switches.steam = false;
    int32_t id = -1;
    EXPECT_FALSE(Code_Function_Find("external_call", &id));
    EXPECT_FALSE(Code_Function_Find("external_define8", &id));
    ASSERT_TRUE(Code_Function_Find("window_handle", &id));
    EXPECT_EQ(id, 4);
    Code_Function_Free();
    Misc_RegisterFunctions();
    ASSERT_TRUE(Code_Function_Find("external_call8", &id));
    // The call form counts the id as well: 8 values plus the id make 9.
    EXPECT_EQ(BuiltinFunctions[id].argumentCount, 9);
    Code_Function_Free();
}

// ---- Extension packages ------------------------------------------------------------------------
namespace {
// A resource file's bytes built from the leaves up; offsets count from its first byte.
struct Chunk {
    // Eight zero bytes come first, so no record or text ever starts at offset 0, which the reader
    // takes as none.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0); // offset 0 means none
    uint32_t Here() const { return uint32_t(bytes.size()); }
    // Words are stored low byte first.
    void Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    // Texts keep their terminating zero byte; records store the returned offset in place of the
    // text.
    uint32_t Text(const char* t) {
        uint32_t at = Here();
        bytes.insert(bytes.end(), t, t + std::strlen(t) + 1);
        return at;
    }
    uint32_t Record(std::vector<uint32_t> words) {
        uint32_t at = Here();
        for (uint32_t w : words) Word(w);
        return at;
    }
    // A function record holds its name's offset, its id, the words 12 and 2, the offset of the
    // name it has in the library, its argument count, then one kind per argument. The count
    // defaults to the number of kinds; the 20-kind "wide" record relies on that.
    uint32_t Function(const char* name, uint32_t id, const char* external, std::vector<uint32_t> types,
                      uint32_t count = ~0u) {
        uint32_t n = Text(name), e = Text(external);
        std::vector<uint32_t> words{n, id, 12, 2, e, count == ~0u ? uint32_t(types.size()) : count};
        words.insert(words.end(), types.begin(), types.end());
        return Record(words);
    }
    // The file record stores the final function's name before the init function's, then the word
    // 1, the number of functions and their offsets.
    uint32_t File(const char* name, const char* init, const char* final, std::vector<uint32_t> functions) {
        uint32_t n = Text(name), i = Text(init), f = Text(final);
        std::vector<uint32_t> words{n, f, i, 1, uint32_t(functions.size())};
        words.insert(words.end(), functions.begin(), functions.end());
        return Record(words);
    }
    // A package record stores its folder, the text "package", then the number of files and their
    // offsets.
    uint32_t Package(const char* folder, std::vector<uint32_t> files) {
        uint32_t f = Text(folder), n = Text("package");
        std::vector<uint32_t> words{f, n, uint32_t(files.size())};
        words.insert(words.end(), files.begin(), files.end());
        return Record(words);
    }
    // The payload goes last; true when the reader took it.
    bool Load(std::vector<uint32_t> packages) {
        // The payload is the package count followed by the package offsets, where a 0 offset is an
        // empty slot.
        std::vector<uint32_t> words{uint32_t(packages.size())};
        words.insert(words.end(), packages.begin(), packages.end());
        uint32_t payload = Record(words);
        bytes.push_back(0);
        ResourceBlock block{bytes.data(), uint32_t(bytes.size() - 1)};
        // The reader gets the payload and its length, plus the whole block, so that offsets inside
        // the records resolve from the block's first byte.
        return Extension_Load(bytes.data() + payload, block.size - payload, block);
    }
};

// TearDown undoes what these tests leave behind: the loaded packages, the error state a fatal init
// failure sets, and any room change request. The library folder is then torn down as before.
struct Extensions : DLLCalls {
    void TearDown() override {
        Extension_Clear();
        Code_Error_ResetState();
        Run_RoomChangeRequest = 0;
        DLLCalls::TearDown();
    }
    // The id goes through the extension's own call path. The call must be accepted, and only the
    // real part of the answer is returned.
    static double Call(int32_t id, std::vector<Value> args) {
        std::vector<ScriptValue> a(args.size());
        for (size_t i = 0; i < args.size(); ++i) Code_CopyValue(&a[i], &args[i].v);
        Value r;
        EXPECT_TRUE(Extension_CallDllFunction(id, int32_t(a.size()), a.data(), &r.v));
        for (ScriptValue& v : a) Code_FreeValue(&v);
        return r.Real();
    }
};
} // namespace

// Even a chunk without packages gives id 0, which answers 0; id 1 does not exist and no name is
// found.
TEST_F(Extensions, AnEmptyChunkGivesOneIdThatAnswersZero) {
    Chunk c;
    ASSERT_TRUE(c.Load({}));
    Extension_Prepare();
    EXPECT_EQ(Call(0, {}), 0);
    Value r;
    EXPECT_FALSE(Extension_CallDllFunction(1, 0, nullptr, &r.v));
    EXPECT_EQ(Extension_FindFunction("anything"), -1);
    EXPECT_EQ(Extension_GetArgumentCount(0), -100);
}

TEST_F(Extensions, FunctionsAreFoundByNameAndCalledInTheirLibrary) {
    Chunk c;
    uint32_t one = c.Function("ext_one", 1, "ext_one", {2});
    uint32_t add = c.Function("plus", 2, "add2", {2, 2});
    uint32_t twin = c.Function("plus", 3, "weigh5", {2, 2, 2, 2, 2});
    // "wide" declares 20 arguments, above the 16 a library function may have. Its definition
    // fails, but the record and its count stay.
    uint32_t wide = c.Function("wide", 4, "weigh16", std::vector<uint32_t>(20, 2));
    uint32_t init = c.Function("ext_init", 5, "ext_init", {});
    uint32_t final = c.Function("ext_final", 6, "ext_final", {});
    uint32_t file = c.File("extcalls.dll", "ext_init", "ext_final", {one, add, twin, wide, init, final});
    uint32_t hidden = c.Function("hidden", 9, "add2", {2, 2});
    uint32_t hiddenFile = c.File("extcalls.dll", "ext_init", "ext_final", {hidden});
    // The middle 0 is an empty package slot and is skipped. The third package's folder is one the
    // reader drops, so nothing in it is defined.
    ASSERT_TRUE(c.Load({c.Package("tools", {file}), 0, c.Package("VexoGames", {hiddenFile})}));
    Extension_Prepare();

    // Two functions are named "plus"; the search answers the one with id 2.
    EXPECT_EQ(Extension_FindFunction("plus"), 2); // the first of that name
    EXPECT_EQ(Extension_FindFunction("hidden"), -1);
    EXPECT_EQ(Extension_GetArgumentCount(3), 5);
    EXPECT_EQ(Extension_GetArgumentCount(4), 20); // the count stays; only 16 types were read
    EXPECT_EQ(Call(2, {20, 22}), 42);
    // weigh5 with five 1s gives 1+2+3+4+5 = 15.
    EXPECT_EQ(Call(3, {1, 1, 1, 1, 1}), 15);
    EXPECT_EQ(Call(4, std::vector<Value>(20, Value(1))), 0); // its definition failed
    Value r;
    EXPECT_FALSE(Extension_CallDllFunction(7, 0, nullptr, &r.v)); // past the highest id (6)

    // Init then final, once each (the dropped package's never run): the library's state
    // records 1 for an init and 2 for a final.
    Value state = Define("ext_state", 0, {});
    double before = CallWith(F_ExternalCall, {state}).Real();
    ASSERT_TRUE(Extension_InitFunctions()) << Output();
    ASSERT_TRUE(Extension_FinalFunctions());
    // For example, if the state read 7 before, init makes it 71 and final makes it 712, which is
    // 7·100 + 12. A second init or final would have added another digit.
    EXPECT_EQ(CallWith(F_ExternalCall, {state}).Real(), before * 100 + 12);
}

// The function is called from script source, compiled and run once by each engine. 22.5 reaches
// add2 as a real, so both engines give 42.5.
TEST_F(Extensions, ScriptsCallThemByNameInBothInterpreters) {
    Chunk c;
    uint32_t file = c.File("extcalls.dll", "", "", {c.Function("plus", 3, "add2", {2, 2})});
    ASSERT_TRUE(c.Load({c.Package("tools", {file})}));
    Extension_Prepare();
    CInstance self(0, 0, 0, 0, false);
    for (bool bytecode : {true, false}) {
        Runner_Switches.newExecutionEngine = bytecode;
        CCode code("plus(20, 22.5)", true);
        ASSERT_TRUE(code.Compile("expression")) << Code_Error_CompileText;
        Value result;
        EXPECT_TRUE(Code_Execute(&self, &self, &code, &result.v));
        EXPECT_EQ(result.Real(), 42.5) << bytecode;
    }
    // The engine switch is left at true after the loop.
    Runner_Switches.newExecutionEngine = true;
}

TEST_F(Extensions, AMissingInitFunctionIsFatal) {
    Chunk c;
    // The init function is named, but the library has no symbol of that name.
    uint32_t file = c.File("extcalls.dll", "not_there", "", {c.Function("ext_one", 0, "ext_one", {2})});
    ASSERT_TRUE(c.Load({c.Package("tools", {file})}));
    Extension_Prepare();
    EXPECT_FALSE(Extension_InitFunctions());
    EXPECT_TRUE(Code_Error_FatalReported);
    EXPECT_TRUE(Reported("Could not locate initialization function not_there"));
    EXPECT_TRUE(Extension_FinalFunctions()); // no final function named: nothing to run
}

// ext_one takes one argument. As an init function it is found in the library but not called, so
// the library's state stays the same.
TEST_F(Extensions, AnInitFunctionOfOneArgumentIsFoundButNotCalled) {
    Chunk c;
    uint32_t file = c.File("extcalls.dll", "ext_one", "", {c.Function("ext_one", 0, "ext_one", {2})});
    ASSERT_TRUE(c.Load({c.Package("tools", {file})}));
    Extension_Prepare();
    Value state = Define("ext_state", 0, {});
    double before = CallWith(F_ExternalCall, {state}).Real();
    EXPECT_TRUE(Extension_InitFunctions());
    EXPECT_EQ(CallWith(F_ExternalCall, {state}).Real(), before);
}

TEST_F(Extensions, RecordsOutsideTheFileAreRefused) {
    Chunk c;
    // A package offset far past the end of the bytes is refused.
    EXPECT_FALSE(c.Load({0xFFFFFF}));
    Chunk d;
    // This file record lists one function whose offset lies far past the bytes, and the whole load
    // is refused.
    uint32_t bad = d.Record({d.Text("f"), 0, 0, 1, 1, 0xFFFFFF});
    EXPECT_FALSE(d.Load({d.Package("tools", {bad})}));
}
