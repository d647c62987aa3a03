// Calling the ds_ built-ins by name from tests, with every structure destroyed between tests.
#pragma once
#include "Builtin_Call.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"

#include <string>

class DSTest : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        DS_FreeAll();
    }
    void TearDown() override {
        DS_FreeAll();
        BuiltinTest::TearDown();
    }
    // The built-in of that name; the family is registered when the table lacks it.
    static BuiltinFunction Builtin(const char* name) {
        int32_t id;
        if (!Code_Function_Find("ds_exists", &id)) DS_RegisterFunctions();
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? BuiltinFunctions[id].function : nullptr;
    }
    static Value DS(const char* name, std::initializer_list<Value> args) { return Call(Builtin(name), args); }
    static double Real(const char* name, std::initializer_list<Value> args) { return DS(name, args).Real(); }
    static std::string Text(const char* name, std::initializer_list<Value> args) { return DS(name, args).Text(); }
};

// A pair of a ds_map as text: a string's text, "#" and the number of a real, "<none>" when the
// map has no such key (the maps of asynchronous events).
inline std::string MapValueText(int32_t map, const char* key) {
    ScriptValue k{};
    Code_SetStringCopy(&k, key);
    DS_MapNode* node = DS_Maps.Get(map)->FindByContent(&k);
    Code_FreeValue(&k);
    if (!node) return "<none>";
    const ScriptValue& v = node->pair.value;
    return v.kind == VALUE_STRING ? std::string(v.str ? v.str : "") : "#" + std::to_string(int(v.real));
}

// A real value, and a text key naming text (which must outlive it), for the containers' own
// operations.
inline ScriptValue RealValue(double x) {
    ScriptValue v{};
    v.real = x;
    return v;
}
inline ScriptValue TextKey(const std::string& text) {
    ScriptValue k{};
    k.kind = VALUE_STRING;
    k.str = const_cast<char*>(text.c_str());
    return k;
}
ScriptValue TextKey(std::string&&) = delete;
