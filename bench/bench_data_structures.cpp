// Data structures and JSON: ds_list add and find over 10^6 values, ds_map add/find of string
// keys, the B1 map workload through the ds_map built-ins (no interpreter), and json_encode /
// json_decode of a 1 MB level map beside json-c doing the same text alone, and json_decode,
// ds_map_read and ds_map_copy of 60,000 keys that share one CRC-32 beside 60,000 keys of no design.
#include "Crc_Collisions.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"

#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
BuiltinFunction Builtin(const char* name) {
    int32_t id;
    if (!Code_Function_Find("ds_exists", &id)) DS_RegisterFunctions();
    Code_Function_Find(name, &id);
    return BuiltinFunctions[id].function;
}

ScriptValue Real(double x) {
    ScriptValue v{};
    v.real = x;
    return v;
}

ScriptValue Text(const std::string& s) {
    ScriptValue v{};
    v.kind = VALUE_STRING;
    v.str = MM_STRDUP(s.c_str());
    return v;
}

// A call as the interpreter makes it: zeroed result, argument array.
double Call(BuiltinFunction f, std::vector<ScriptValue>& args) {
    ScriptValue r{};
    f(&r, nullptr, nullptr, int32_t(args.size()), args.data());
    double x = r.real;
    Code_FreeValue(&r);
    return x;
}

void BM_ListAdd1M(benchmark::State& state) {
    BuiltinFunction create = Builtin("ds_list_create"), add = Builtin("ds_list_add");
    for (auto _ : state) {
        DS_FreeAll();
        std::vector<ScriptValue> none;
        double id = Call(create, none);
        std::vector<ScriptValue> args{Real(id), Real(0)};
        for (int i = 0; i < 1000000; ++i) {
            args[1].real = i;
            Call(add, args);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    DS_FreeAll();
}
BENCHMARK(BM_ListAdd1M)->Unit(benchmark::kMillisecond);

// One ds_list_find_index of the last of 10^6 values: 10^6 comparisons.
void BM_ListFindIndexLastOf1M(benchmark::State& state) {
    DS_FreeAll();
    auto* l = new CDS_List();
    for (int i = 0; i < 1000000; ++i) {
        ScriptValue v = Real(i);
        l->Add(&v);
    }
    int32_t id = DS_Lists.Store(l);
    BuiltinFunction find = Builtin("ds_list_find_index");
    std::vector<ScriptValue> args{Real(id), Real(999999)};
    for (auto _ : state) benchmark::DoNotOptimize(Call(find, args));
    state.SetItemsProcessed(state.iterations() * 1000000);
    DS_FreeAll();
}
BENCHMARK(BM_ListFindIndexLastOf1M)->Unit(benchmark::kMillisecond);

// ns per add and per find of n string keys in a default map.
void BM_MapAddFindStrings(benchmark::State& state) {
    int n = int(state.range(0));
    std::vector<ScriptValue> keys;
    for (int i = 0; i < n; ++i) keys.push_back(Text("key" + std::to_string(i)));
    for (auto _ : state) {
        CDS_Map m;
        ScriptValue v = Real(1);
        for (const ScriptValue& k : keys) m.Add(&k, &v);
        for (const ScriptValue& k : keys) benchmark::DoNotOptimize(m.Find(&k));
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
    for (ScriptValue& k : keys) Code_FreeValue(&k);
}
BENCHMARK(BM_MapAddFindStrings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The B1 map workload through the built-ins a script would call: add "key"..i -> i for
// i < 100000, find each and sum, delete the even keys, count what is left by find_first /
// find_next. Checksum 50000 4999950000.
void BM_B1MapThroughBuiltins(benchmark::State& state) {
    BuiltinFunction create = Builtin("ds_map_create"), add = Builtin("ds_map_add"),
                    find = Builtin("ds_map_find_value"), del = Builtin("ds_map_delete"),
                    size = Builtin("ds_map_size");
    const int n = 100000;
    std::vector<ScriptValue> keys;
    for (int i = 0; i < n; ++i) keys.push_back(Text("key" + std::to_string(i)));
    for (auto _ : state) {
        DS_FreeAll();
        std::vector<ScriptValue> none;
        double id = Call(create, none);
        std::vector<ScriptValue> a3{Real(id), {}, Real(0)}, a2{Real(id), {}};
        for (int i = 0; i < n; ++i) {
            a3[1] = keys[size_t(i)];
            a3[2].real = i;
            Call(add, a3);
        }
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            a2[1] = keys[size_t(i)];
            sum += Call(find, a2);
        }
        for (int i = 0; i < n; i += 2) {
            a2[1] = keys[size_t(i)];
            Call(del, a2);
        }
        std::vector<ScriptValue> a1{Real(id)};
        double count = Call(size, a1);
        if (count != 50000 || sum != 4999950000.0) state.SkipWithError("wrong checksum");
    }
    for (ScriptValue& k : keys) Code_FreeValue(&k);
    DS_FreeAll();
}
BENCHMARK(BM_B1MapThroughBuiltins)->Unit(benchmark::kMillisecond);

// The level map: 10,000 string pairs, about 1 MB of JSON.
int32_t MakeLevelMap() {
    auto* m = new CDS_Map();
    for (int i = 0; i < 10000; ++i) {
        ScriptValue k = Text("piece_" + std::to_string(i));
        ScriptValue v = Text("kind=" + std::to_string(i % 34) + ";x=" + std::to_string(i * 32) + ";y=" +
                             std::to_string(i * 16) + ";value=" + std::string(60, char('a' + i % 26)));
        m->Add(&k, &v);
        Code_FreeValue(&k);
        Code_FreeValue(&v);
    }
    return DS_Maps.Store(m);
}

void BM_JsonEncodeLevel1MB(benchmark::State& state) {
    DS_FreeAll();
    int32_t id = MakeLevelMap();
    size_t bytes = 0;
    for (auto _ : state) bytes = Json_EncodeMap(DS_Maps.Get(id)).size();
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["json_bytes"] = double(bytes);
    DS_FreeAll();
}
BENCHMARK(BM_JsonEncodeLevel1MB)->Unit(benchmark::kMillisecond);

// json-c alone: build its tree of the same pairs and print it.
void BM_JsonCEncodeLevel1MB(benchmark::State& state) {
    DS_FreeAll();
    const CDS_Map* m = DS_Maps.Get(MakeLevelMap());
    size_t bytes = 0;
    for (auto _ : state) {
        json_object* o = json_object_new_object();
        for (DS_MapNode* n = m->First(); n; n = m->Next(n))
            json_object_object_add(o, n->pair.key.str, json_object_new_string(n->pair.value.str));
        bytes = std::strlen(json_object_to_json_string_ext(o, JSON_C_TO_STRING_SPACED));
        json_object_put(o);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    DS_FreeAll();
}
BENCHMARK(BM_JsonCEncodeLevel1MB)->Unit(benchmark::kMillisecond);

void BM_JsonDecodeLevel1MB(benchmark::State& state) {
    DS_FreeAll();
    std::string text = Json_EncodeMap(DS_Maps.Get(MakeLevelMap()));
    DS_FreeAll();
    for (auto _ : state) {
        int32_t id = Json_DecodeText(text.c_str());
        state.PauseTiming();
        DS_MapDestroyId(id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    DS_FreeAll();
}
BENCHMARK(BM_JsonDecodeLevel1MB)->Unit(benchmark::kMillisecond);

// json-c alone: parse the same text into its tree and release it.
void BM_JsonCParseLevel1MB(benchmark::State& state) {
    DS_FreeAll();
    std::string text = Json_EncodeMap(DS_Maps.Get(MakeLevelMap()));
    DS_FreeAll();
    for (auto _ : state) {
        json_object* o = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(o);
        json_object_put(o);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonCParseLevel1MB)->Unit(benchmark::kMillisecond);
// 60,000 keys of 48 letters: drawn at random (oneCrc 0), or made to share one CRC-32 (oneCrc 1),
// as a hostile level file could. Each benchmark of them should cost about the same either way.
constexpr int32_t kKeys = 60000;

std::vector<std::string> Keys60k(benchmark::State& state) {
    std::vector<std::string> keys;
    if (state.range(0) == 1) {
        keys = Crc_KeysSharingBits(kKeys, 32);
    } else {
        std::mt19937 random(7);
        for (int32_t i = 0; i < kKeys; ++i) {
            std::string key(48, 'a');
            for (char& c : key) c = char('a' + random() % 26);
            keys.push_back(key);
        }
    }
    if (keys.size() != size_t(kKeys)) state.SkipWithError("too few keys");
    return keys;
}

// A map of the keys, each with a small number, added as ds_map_add adds them.
CDS_Map* MapOfKeys(const std::vector<std::string>& keys) {
    auto* m = new CDS_Map();
    for (size_t i = 0; i < keys.size(); ++i) {
        ScriptValue k = Text(keys[i]), v = Real(double(i % 100));
        m->Add(&k, &v);
        Code_FreeValue(&k);
    }
    return m;
}

// json_decode of one object of the keys, each with a small number.
void BM_JsonDecodeKeys60k(benchmark::State& state) {
    std::vector<std::string> keys = Keys60k(state);
    if (keys.size() != size_t(kKeys)) return;
    std::string text = "{";
    for (size_t i = 0; i < keys.size(); ++i) text += (i ? ", \"" : "\"") + keys[i] + "\": " + std::to_string(i % 100);
    text += "}";
    DS_FreeAll();
    for (auto _ : state) {
        int32_t id = Json_DecodeText(text.c_str());
        if (!DS_Maps.Get(id) || DS_Maps.Get(id)->count != kKeys) state.SkipWithError("wrong decode");
        state.PauseTiming();
        DS_MapDestroyId(id);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    DS_FreeAll();
}
BENCHMARK(BM_JsonDecodeKeys60k)->ArgName("oneCrc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ds_map_read of the ds_map_write text of a map of the keys, into a new map of the default
// buckets.
void BM_MapReadKeys60k(benchmark::State& state) {
    std::vector<std::string> keys = Keys60k(state);
    if (keys.size() != size_t(kKeys)) return;
    CDS_Map* source = MapOfKeys(keys);
    char* text = source->Write();
    delete source;
    for (auto _ : state) {
        auto* m = new CDS_Map();
        m->Read(text);
        if (m->count != kKeys) state.SkipWithError("wrong read");
        state.PauseTiming();
        delete m;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    MemoryManager_Free(text);
}
BENCHMARK(BM_MapReadKeys60k)->ArgName("oneCrc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ds_map_copy of a map of the keys into a new map of the default buckets.
void BM_MapCopyKeys60k(benchmark::State& state) {
    std::vector<std::string> keys = Keys60k(state);
    if (keys.size() != size_t(kKeys)) return;
    CDS_Map* source = MapOfKeys(keys);
    for (auto _ : state) {
        auto* m = new CDS_Map();
        m->CopyFrom(*source);
        if (m->count != kKeys) state.SkipWithError("wrong copy");
        state.PauseTiming();
        delete m;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    delete source;
}
BENCHMARK(BM_MapCopyKeys60k)->ArgName("oneCrc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
