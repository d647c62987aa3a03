// Calling built-in functions from tests: arguments made from reals and texts, the result kept
// as an owned value, and the error lines the call printed.
#pragma once
#include "Files/Option/Option_Main.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The runner's trace console, caught while it lives.
struct TraceCapture {
    tagIConsole* saved = TraceConsole;
    TErrStreamConsole console;
    TraceCapture() { TraceConsole = &console; }
    ~TraceCapture() { TraceConsole = saved; }
    std::string Take() {
        std::string t(console.m_text, console.m_length);
        console.m_length = 0;
        console.m_text[0] = 0;
        return t;
    }
};

// A script value that owns what it holds.
struct Value {
    ScriptValue v{};
    Value() = default;
    Value(double x) { v.real = x; }
    Value(int x) { v.real = x; }
    Value(const char* s) {
        v.kind = VALUE_STRING;
        v.str = s ? MM_STRDUP(s) : nullptr;
    }
    Value(const Value& o) { Code_CopyValue(&v, &o.v); }
    Value& operator=(const Value&) = delete;
    ~Value() { Code_FreeValue(&v); }

    double Real() const {
        EXPECT_EQ(v.kind, VALUE_REAL);
        return v.real;
    }
    std::string Text() const {
        EXPECT_EQ(v.kind, VALUE_STRING);
        return v.kind == VALUE_STRING && v.str ? v.str : "";
    }
};

// f with copies of args (as an interpreter passes them); the result starts zeroed.
inline Value Call(MathBuiltin* f, std::initializer_list<Value> args) {
    std::vector<ScriptValue> a;
    for (const Value& x : args) {
        ScriptValue c{};
        Code_CopyValue(&c, &x.v);
        a.push_back(c);
    }
    Value result;
    f(&result.v, nullptr, nullptr, int32_t(a.size()), a.empty() ? nullptr : a.data());
    for (ScriptValue& c : a) Code_FreeValue(&c);
    return result;
}

// The built-in registered under name, with copies of args.
inline Value CallNamed(const char* name, std::initializer_list<Value> args) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    if (id < 0) return Value();
    return Call(BuiltinFunctions[id].function, args);
}

// Collects the output console's lines; errors are reported without a dialog.
class BuiltinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Output().clear();
        DebugForm_AddMessageHook = [](const char* text) {
            Output() += text;
            return 0;
        };
        m_showErrors = Runner_Switches.showErrors;
        Runner_Switches.showErrors = false;
        Code_Error_ResetState();
    }
    void TearDown() override {
        DebugForm_AddMessageHook = nullptr;
        Runner_Switches.showErrors = m_showErrors;
        Code_Error_ResetState();
    }
    static std::string& Output() {
        static std::string text;
        return text;
    }
    // True when an error line holding text was printed since the last call; forgets it.
    static bool Reported(const std::string& text) {
        bool found = Output().find("ERROR!!! :: ") != std::string::npos && Output().find(text) != std::string::npos;
        Output().clear();
        return found;
    }
    static bool Quiet() {
        bool quiet = Output().empty();
        Output().clear();
        return quiet;
    }

private:
    bool m_showErrors = true;
};
