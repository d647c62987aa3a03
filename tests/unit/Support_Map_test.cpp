// Maps: the CRC-32 keys, bucket order, add/replace/delete, the key walk, nested destruction.
#include "DS_Test.h"
#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_Map.h"

#include <cmath>

namespace {
using DSMaps = DSTest;
} // namespace

TEST(Crc32, IsTheComplementOfTheUsualCrc) {
    EXPECT_EQ(Crc32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Crc32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_String("level"), 0x651533ECu);
    double one = 1, zero = 0;
    EXPECT_EQ(Crc32_Bytes(&one, 8), 0x3807EC16u);
    EXPECT_EQ(Crc32_Bytes(&zero, 8), 0x9ADD2096u);
    // Texts past eight bytes, whole eight-byte groups and a tail: the usual CRCs' complements.
    EXPECT_EQ(Crc32_String("123456789"), ~0xCBF43926u);
    EXPECT_EQ(Crc32_String("The quick brown fox jumps over the lazy dog"), ~0x414FA339u);
    EXPECT_EQ(Crc32_String("12345678"), ~0x9AE0DAAFu);
}

TEST_F(DSMaps, PairsComeOutBucketByBucket) {
    DS("ds_map_create", {});
    DS("ds_map_add", {0, "abc", 1});   // bucket 0xE3D
    DS("ds_map_add", {0, "level", 2}); // bucket 0x3EC
    EXPECT_EQ(Text("ds_map_find_first", {0}), "level");
    EXPECT_EQ(Text("ds_map_find_next", {0, "level"}), "abc");
    EXPECT_EQ(Real("ds_map_find_next", {0, "abc"}), 0);
    EXPECT_EQ(Text("ds_map_find_last", {0}), "abc");
    EXPECT_EQ(Text("ds_map_find_previous", {0, "abc"}), "level");
    EXPECT_EQ(Real("ds_map_find_previous", {0, "level"}), 0);
    EXPECT_EQ(Real("ds_map_find_next", {0, "absent"}), 0);

    DS("ds_map_create", {});
    DS("ds_map_add", {1, 1, "one"});  // bucket 0xC16
    DS("ds_map_add", {1, 0, "zero"}); // bucket 0x096
    EXPECT_EQ(Real("ds_map_find_first", {1}), 0);

    // One bucket: the adding order.
    Call(Builtin("ds_map_create"), {1});
    for (const char* k : {"level", "abc", "z"}) DS("ds_map_add", {2, k, 0});
    EXPECT_EQ(Text("ds_map_find_first", {2}), "level");
    EXPECT_EQ(Text("ds_map_find_next", {2, "level"}), "abc");
    EXPECT_EQ(Text("ds_map_find_last", {2}), "z");

    // 1000 buckets: mask 999 leaves buckets unused, and every key is still found.
    Call(Builtin("ds_map_create"), {1000});
    for (int i = 0; i < 200; ++i) DS("ds_map_add", {3, i, i * 2});
    for (int i = 0; i < 200; ++i) EXPECT_EQ(Real("ds_map_find_value", {3, i}), i * 2);
    Call(Builtin("ds_map_create"), {0}); // no buckets asked: the default
    EXPECT_EQ(DS_Maps.Get(4)->bucketCount, 4096);
    EXPECT_TRUE(Quiet());
}

TEST_F(DSMaps, AddReplaceDeleteAndKeyIdentity) {
    DS("ds_map_create", {});
    EXPECT_EQ(Real("ds_map_add", {0, "k", 1}), 1);
    EXPECT_EQ(Real("ds_map_add", {0, "k", 2}), 0);
    EXPECT_EQ(Real("ds_map_find_value", {0, "k"}), 1);
    EXPECT_EQ(Real("ds_map_replace", {0, "k", 3}), 1);
    EXPECT_EQ(Real("ds_map_replace", {0, "new", 4}), 0);
    EXPECT_EQ(Real("ds_map_find_value", {0, "new"}), 4);
    EXPECT_EQ(Real("ds_map_find_value", {0, "missing"}), 0);
    // The real 1 and the text 1 are two keys, as are -0 and 0, and 1 and 1.0000001.
    EXPECT_EQ(Real("ds_map_add", {0, 1, "real"}), 1);
    EXPECT_EQ(Real("ds_map_add", {0, "1", "text"}), 1);
    EXPECT_EQ(Real("ds_map_add", {0, 0.0, "zero"}), 1);
    EXPECT_EQ(Real("ds_map_add", {0, -0.0, "minus"}), 1);
    EXPECT_EQ(Real("ds_map_add", {0, 1.0000001, "near"}), 1);
    EXPECT_EQ(Text("ds_map_find_value", {0, -0.0}), "minus");
    // Two texts with one CRC-32 stay two pairs.
    ASSERT_EQ(Crc32_String("plumless"), Crc32_String("buckeroo"));
    EXPECT_EQ(Real("ds_map_add", {0, "plumless", "p"}), 1);
    EXPECT_EQ(Real("ds_map_add", {0, "buckeroo", "b"}), 1);
    EXPECT_EQ(Text("ds_map_find_value", {0, "buckeroo"}), "b");
    DS("ds_map_delete", {0, "plumless"});
    EXPECT_EQ(Real("ds_map_exists", {0, "plumless"}), 0);
    EXPECT_EQ(Real("ds_map_exists", {0, "buckeroo"}), 1);
    DS("ds_map_delete", {0, "never"});
    EXPECT_EQ(Real("ds_map_size", {0}), 8);
    EXPECT_EQ(Real("ds_map_find_value", {"text", "k"}), 3); // a string id names map 0
    EXPECT_TRUE(Quiet());
    DS("ds_map_destroy", {0});
    DS("ds_map_size", {"text"});
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
}

TEST_F(DSMaps, DestroyingADecodedMapFreesWhatItOwnsButNotWhatACopyNames) {
    int32_t outer = Json_DecodeText(R"({"m": {"x": 1}, "l": [1, 2]})");
    ASSERT_EQ(outer, 1); // the nested map took id 0 first
    EXPECT_EQ(Real("ds_exists", {0, 1}), 1);
    EXPECT_EQ(Real("ds_exists", {0, 2}), 1);
    EXPECT_EQ(Real("ds_map_create", {}), 2);
    DS("ds_map_copy", {2, outer});
    DS("ds_map_destroy", {2});
    EXPECT_EQ(Real("ds_exists", {0, 1}), 1);
    EXPECT_EQ(Real("ds_exists", {0, 2}), 1);
    DS("ds_map_destroy", {outer});
    EXPECT_EQ(Real("ds_exists", {0, 1}), 0);
    EXPECT_EQ(Real("ds_exists", {0, 2}), 0);
    // A plain number equal to a live map's id owns nothing.
    DS("ds_map_create", {});
    DS("ds_list_create", {});
    DS("ds_list_add", {0, 0});
    DS("ds_list_clear", {0});
    EXPECT_EQ(Real("ds_exists", {0, 1}), 1);
}

TEST_F(DSMaps, CopiedMarksNeverDestroyOrRecurseIntoWhatTheyDoNotOwn) {
    // {"a": [[1]]}: inner list 0 inside list 1 inside map 0.
    ASSERT_EQ(Json_DecodeText(R"({"a": [[1]]})"), 0);
    DS("ds_list_copy", {0, 1}); // list 0 now marks itself
    EXPECT_EQ(Json_EncodeMap(DS_Maps.Get(0)), R"({ "a": [ [ null ] ] })");
    DS("ds_list_clear", {0}); // owns nothing of its own: destroys nothing
    EXPECT_EQ(Real("ds_exists", {0, 2}), 1);
    DS("ds_list_copy", {0, 1});
    DS("ds_map_destroy", {0}); // map -> list 1 -> list 0, each once
    EXPECT_EQ(Real("ds_exists", {0, 2}), 0);
    EXPECT_EQ(Real("ds_exists", {1, 2}), 0);
    // A copy's marks never destroy what its source owns.
    ASSERT_EQ(Json_DecodeText(R"({"a": [1]})"), 0);
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    DS("ds_list_copy", {1, 0}); // list 1 holds nothing marked yet: copy of [1]
    ASSERT_EQ(Json_DecodeText(R"({"b": [[2]]})"), 1); // lists 2 (inner) and 3
    DS("ds_list_copy", {1, 3});  // list 1 marks list 2, owned by list 3
    DS("ds_list_destroy", {1});
    EXPECT_EQ(Real("ds_exists", {2, 2}), 1);
    EXPECT_TRUE(Quiet());
}

TEST(DS_MapEngine, CreateFromPairsAndTheAsyncDestroy) {
    DS_FreeAll();
    const DS_MapPairSource pairs[] = {{"id", 3, nullptr}, {"url", 0, "http://x"}, {"id", 9, nullptr}};
    int32_t id = DS_MapCreateFromPairs(3, pairs);
    CDS_Map* m = DS_Maps.Get(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 2);
    ScriptValue key{};
    key.kind = VALUE_STRING;
    key.str = const_cast<char*>("id");
    EXPECT_EQ(m->Find(&key)->pair.value.real, 3); // a repeated key keeps its first value
    DS_MapAddText(id, "result", "ok");
    DS_MapAddReal(id, "status", 0);
    EXPECT_EQ(m->count, 4);
    DS_MapDestroy(id);
    EXPECT_EQ(DS_Maps.Get(id), nullptr);
    DS_MapDestroy(id); // nothing there: nothing happens
    DS_FreeAll();
}
