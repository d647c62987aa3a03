// CompileFuzz: one script text through the compiler, as a program and as an expression
// (tokens, names, tree, folding, bytecode), as the fuzz target and the corpus replay run it.
// Compile errors are expected; faults are not.
#pragma once
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The names texts may use: built-in variables and constants, and three functions.
inline void Fuzz_CompileSetUp() {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    Code_Function_Add("f0", nullptr, 0);
    Code_Function_Add("f1", nullptr, 1);
    Code_Function_Add("any", nullptr, -1);
}
inline void Fuzz_CompileTearDown() {
    Code_Function_Free();
    Code_Constant_Free();
}

inline void Fuzz_Compile(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size); // the compiler reads up to the first NUL
    for (bool expression : {false, true}) {
        CCode code(text.c_str(), expression);
        code.Compile("fuzz");
    }
    Code_Error_ResetState();
}
