// The script compiler: time to compile generated texts of 1k, 10k and 100k lines (tokens,
// names, tree, folding and bytecode), side by side so that growth shows; ns per line should
// stay flat. kept_bytes_per_line is the heap a compiled object keeps (its tree, bytecode, line
// table and text copy); the peak during compilation is the process's, for /usr/bin/time -v.
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

namespace {
// A text of about lines lines cycling through the statement forms, over a small set of
// names (as real code reuses its names).
std::string Program(int64_t lines) {
    static const char* forms[] = {
        "var i%d, s%d;",
        "s%d = (a + b * 2 - c / 4) mod 7;",
        "if s%d > 3 and b < 10 { b += 1 } else { c = f2(a, 'text %d') }",
        "for (i%d = 0; i%d < 10; i%d += 1) { total += i%d * 0.5 }",
        "while a < %d { a += 1; if a == 5 break }",
        "switch a { case %d: b = 1; break; case 'x': default: b = 2 }",
        "with (other) { x += %d; y = -y }",
        "arr[%d, 2] = arr[1, %d] + 1;",
        "repeat (3) { count = count + %d } // a comment",
        "s%d = string_of(a) + \"s\" + 'q';",
    };
    std::string text;
    char line[256];
    for (int64_t n = 0; n < lines; ++n) {
        int k = int(n % 16);
        std::snprintf(line, sizeof line, forms[n % 10], k, k, k, k);
        text += line;
        text += '\n';
    }
    return text;
}

// Bytes of the heap in use (small blocks and mapped ones).
double HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

void BM_CompileLines(benchmark::State& state) {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    Code_Function_Add("f2", nullptr, 2);
    Code_Function_Add("string_of", nullptr, 1);
    std::string text = Program(state.range(0));
    double kept = 0;
    for (auto _ : state) {
        double before = HeapInUse();
        CCode code(text.c_str(), false);
        bool ok = code.Compile("bench");
        if (!ok) state.SkipWithError(Code_Error_CompileText ? Code_Error_CompileText : "compile failed");
        benchmark::DoNotOptimize(code.m_bytecode);
        kept = HeapInUse() - before;
    }
    state.counters["kept_bytes_per_line"] = kept / double(state.range(0));
    state.counters["ns_per_line"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Code_Function_Free();
    Code_Constant_Free();
}
BENCHMARK(BM_CompileLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
