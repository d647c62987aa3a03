// JSON: the exact printed form, the decode wrappers, id order, and a level-shaped map through
// json_encode, base64 and back.
#include "DS_Test.h"
#include "Files/Base/Common.h"
#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_Map.h"

#include <clocale>
#include <string>
#include <vector>

namespace {
using Json = DSTest;

Value Encode(int id) {
    return Call(F_JsonEncode, {id});
}
Value Decode(Value v) {
    return Call(F_JsonDecode, {v});
}
// The whole decoded tree printed again, as a compact view of what json_decode made.
std::string RoundTrip(Value text) {
    double id = Decode(text).Real();
    if (id < 0) return "-1";
    return Encode(int(id)).Text();
}
} // namespace

TEST_F(Json, DecodeWrapsWhatIsNoObject) {
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {R"({"a": 1, "b": [1, "x", null], "c": {"d": true}, "e": null})",
         // in the map's order: b, c, a by their buckets
         R"({ "b": [ 1.000000, "x", 0.000000 ], "c": { "d": 1.000000 }, "a": 1.000000 })"},
        {"[1, 2]", R"({ "default": [ 1.000000, 2.000000 ] })"},
        {"hello", R"({ "default": "hello" })"},
        {"{abc}", R"({ "default": "{abc}" })"},
        {"", R"({ "default": "" })"},
        {"  {\"k\": \"v\"}\n", R"({ "k": "v" })"},
        {"{}", "{ }"},
        {"say \"hi\"", "-1"}, // a double quote breaks the string wrapper too
    };
    for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.text), c.printed) << c.text;
    EXPECT_EQ(RoundTrip(5), R"({ "default": "5.00" })");
    EXPECT_TRUE(Quiet());
}

TEST_F(Json, NestedStructuresTakeTheirIdsFirstAndCarryTheirMarks) {
    EXPECT_EQ(Real("ds_map_create", {}), 0); // ids in use shift what decode gets
    double id = Decode(R"({"b": [1], "c": {"d": true}})").Real();
    EXPECT_EQ(id, 2); // map 1 is c's, list 0 is b's
    const CDS_Map* m = DS_Maps.Get(2);
    ScriptValue key{};
    key.kind = VALUE_STRING;
    key.str = const_cast<char*>("b");
    EXPECT_EQ(m->Find(&key)->pair.value.kind, VALUE_REAL | VALUE_FLAG_LIST);
    key.str = const_cast<char*>("c");
    EXPECT_EQ(m->Find(&key)->pair.value.kind, VALUE_REAL | VALUE_FLAG_MAP);
    EXPECT_EQ(m->Find(&key)->pair.value.real, 1);
    // Scripts read the plain id.
    Value c = DS("ds_map_find_value", {2, "c"});
    EXPECT_EQ(c.v.kind, VALUE_REAL);
    EXPECT_EQ(Real("ds_map_find_value", {1, "d"}), 1);
}

TEST_F(Json, EncodePrintsTheEnginesOwnForm) {
    EXPECT_EQ(Encode(-1).Text(), "");
    EXPECT_EQ(Encode(0).Text(), ""); // no map yet: no message either
    EXPECT_TRUE(Quiet());
    DS("ds_map_create", {});
    EXPECT_EQ(Encode(0).Text(), "{ }");
    DS("ds_map_add", {0, 2.7, -0.5});
    DS("ds_map_add", {0, 2.2, 3});
    // Both keys name member 2: the one later in the map's order gives the value.
    bool laterIs22 = Real("ds_map_find_last", {0}) == 2.2;
    EXPECT_EQ(Encode(0).Text(), laterIs22 ? "{ \"2\": 3.000000 }" : "{ \"2\": -0.500000 }");
    DS("ds_map_clear", {0});
    DS("ds_map_add", {0, "s", "a/b\n\"q\"\\\t\x01\xc3\xa9"});
    EXPECT_EQ(Encode(0).Text(), "{ \"s\": \"a\\/b\\n\\\"q\\\"\\\\\\t\\u0001\xc3\xa9\" }");
    // A plain number equal to a live map's id is a number.
    DS("ds_map_create", {});
    DS("ds_map_add", {1, "n", 0});
    EXPECT_EQ(Encode(1).Text(), R"({ "n": 0.000000 })");
    // A mark that names nothing alive is null.
    CDS_Map* m = DS_Maps.Get(1);
    m->First()->pair.value.kind |= VALUE_FLAG_LIST;
    m->First()->pair.value.real = 40;
    EXPECT_EQ(Encode(1).Text(), R"({ "n": null })");
}

TEST_F(Json, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    DS("ds_map_create", {});
    DS("ds_map_add", {0, "x", 1.5});
    EXPECT_EQ(Encode(0).Text(), R"({ "x": 1.500000 })");
    EXPECT_EQ(RoundTrip(2.25), R"({ "default": "2.25" })");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(Json, ALevelMapSurvivesEncodeBase64AndBack) {
    // The game's level: a flat map of strings, in the map's own order.
    DS("ds_map_create", {});
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        std::string k = "block_" + std::to_string(i);
        DS("ds_map_add", {0, k.c_str(), ("x=" + std::to_string(i * 32) + ";y=\"" + std::to_string(i) + "\"").c_str()});
    }
    auto Keys = [](int id) {
        std::vector<std::string> out;
        Value first = DS("ds_map_find_first", {id});
        if (first.v.kind != VALUE_STRING) return out;
        out.push_back(first.Text());
        for (;;) {
            Value next = DS("ds_map_find_next", {id, out.back().c_str()});
            if (next.v.kind != VALUE_STRING) return out;
            out.push_back(next.Text());
        }
    };
    keys = Keys(0);
    ASSERT_EQ(keys.size(), 300u);
    std::string json = Encode(0).Text();
    std::vector<char> b64(4 * (json.size() / 3 + 1) + 1);
    Base64_Encode((const uint8_t*)json.data(), int32_t(json.size()), b64.data());
    std::vector<uint8_t> back(json.size() + 16);
    Base64_Decode(b64.data(), back.data(), int32_t(back.size()), true);
    double id = Decode((const char*)back.data()).Real();
    ASSERT_EQ(id, 1);
    EXPECT_EQ(Keys(1), keys);
    for (const std::string& k : keys)
        EXPECT_EQ(Text("ds_map_find_value", {1, k.c_str()}), Text("ds_map_find_value", {0, k.c_str()}));
    EXPECT_EQ(Encode(1).Text(), json);
}
