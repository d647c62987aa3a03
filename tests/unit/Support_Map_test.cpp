// Maps: the CRC-32 keys, bucket order, add/replace/delete, the key walk, nested destruction.
#include "Crc_Collisions.h"
#include "DS_Test.h"
#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_Map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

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

// Past as many pairs as buckets a map finds its keys through an index that grows with it; the
// pairs still come out bucket by bucket in adding order, keys keep their identity, and a key
// added twice by the text reader is found at its first pair first.
TEST_F(DSMaps, ALargeMapKeepsItsOrderAndItsKeys) {
    for (int32_t buckets : {4096, 1000, 8}) {
        SCOPED_TRACE(buckets);
        CDS_Map m(buckets);
        std::vector<std::string> keys; // in adding order
        for (int i = 0; i < 12000; ++i) keys.push_back((i % 3 ? "x" : "n") + std::to_string(i));
        keys.push_back("plumless"); // one CRC-32 with "buckeroo"
        keys.push_back("buckeroo");
        for (size_t i = 0; i < keys.size(); ++i) {
            ScriptValue k = TextKey(keys[i]), v = RealValue(double(i));
            ASSERT_TRUE(m.Add(&k, &v));
        }
        // Numbers: -0 and 0 are two keys, and neither is the text "0".
        ScriptValue zero = RealValue(0), minus = RealValue(-0.0), v = RealValue(-1);
        ASSERT_TRUE(m.Add(&zero, &v));
        ASSERT_TRUE(m.Add(&minus, &v));
        // Every third key goes, then half of those come back at the end of their buckets.
        std::vector<std::string> order;
        for (size_t i = 0; i < keys.size(); ++i) {
            ScriptValue k = TextKey(keys[i]);
            if (i % 3 == 1) m.Delete(&k);
            else order.push_back(keys[i]);
        }
        for (size_t i = 1; i < keys.size(); i += 6) {
            ScriptValue k = TextKey(keys[i]), value = RealValue(-2);
            EXPECT_FALSE(m.Replace(&k, &value));
            order.push_back(keys[i]);
        }
        const std::string zeroText = "0";
        ScriptValue text0 = TextKey(zeroText);
        EXPECT_EQ(m.Find(&text0), nullptr);
        EXPECT_EQ(m.Find(&minus)->pair.key.real, 0.0);
        EXPECT_TRUE(std::signbit(m.Find(&minus)->pair.key.real));
        EXPECT_FALSE(std::signbit(m.Find(&zero)->pair.key.real));
        for (const std::string& key : order) {
            ScriptValue k = TextKey(key);
            const DS_MapNode* n = m.Find(&k);
            ASSERT_NE(n, nullptr) << key;
            ASSERT_STREQ(n->pair.key.str, key.c_str());
        }
        for (size_t i = 1; i < keys.size(); i += 6) {
            const std::string never = keys[i] + "?";
            ScriptValue k = TextKey(never);
            ASSERT_EQ(m.Find(&k), nullptr);
        }
        // The order: by bucket, and in adding order within one (the texts; the numbers apart).
        std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
            return (Crc32_String(a.c_str()) & m.mask) < (Crc32_String(b.c_str()) & m.mask);
        });
        std::vector<std::string> got;
        for (DS_MapNode* n = m.First(); n; n = m.Next(n))
            if (n->pair.key.kind == VALUE_STRING) got.push_back(n->pair.key.str);
        EXPECT_EQ(got, order);
        EXPECT_EQ(m.count, int32_t(order.size()) + 2);

        // The text reader's Append keeps a repeated key: the first pair answers, then the next.
        ScriptValue dup = TextKey(keys[0]), second = RealValue(99);
        m.Append(&dup, &second);
        EXPECT_EQ(m.Find(&dup)->pair.value.real, 0);
        m.Delete(&dup);
        EXPECT_EQ(m.Find(&dup)->pair.value.real, 99);
        m.Clear();
        EXPECT_EQ(m.count, 0);
        EXPECT_EQ(m.Find(&dup), nullptr);
    }
}

// A look-up in a map of 40,000 pairs looks at about as many pairs as one in a map of 4,000.
TEST_F(DSMaps, ALookUpCostsTheSameAtAnySize) {
    auto seen = [](int n) {
        CDS_Map m;
        for (int i = 0; i < n; ++i) {
            const std::string key = "x" + std::to_string(i);
            ScriptValue k = TextKey(key), v = RealValue(i);
            m.Add(&k, &v);
        }
        const uint64_t before = DS_MapPairsSeen;
        for (int i = 0; i < 2000; ++i) {
            const std::string present = "x" + std::to_string(i * 7 % n), absent = "e" + std::to_string(i);
            ScriptValue hit = TextKey(present), miss = TextKey(absent);
            EXPECT_NE(m.Find(&hit), nullptr);
            EXPECT_EQ(m.Find(&miss), nullptr);
        }
        return DS_MapPairsSeen - before;
    };
    const uint64_t small = seen(4000), large = seen(40000);
    EXPECT_LE(large, small + small / 2) << small;
}

// Keys made to meet, as a hostile file's may: sharing their whole CRC-32 or only the bits that
// choose their bucket, in a map that has no index yet or has one made for their number, or of
// distinct CRCs that all start their probe of such an index in one slot (found by inverting the
// index's multiplicative hash). Each key is still its own pair, the pairs come out in bucket
// order and adding order within a bucket, and a look-up, found or not, looks at a few pairs and
// slots rather than at every key of the file.
TEST_F(DSMaps, KeysMadeToMeetStayCheapToFind) {
    uint32_t inverse = 0x9E3779B1u; // of the index's multiplier, modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2 - 0x9E3779B1u * inverse;
    std::vector<std::string> oneSlot; // distinct CRCs whose probes start in slot 0 of 8,192
    const CrcKeys solver;
    for (uint32_t j = 0; j < 6000; ++j) oneSlot.push_back(solver.WithCrc(j * inverse));
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        bool indexFirst; // the map is told how many pairs come, as json_decode tells it
    } cases[] = {
        {"one CRC", Crc_KeysSharingBits(3000, 32), false},
        {"one bucket", Crc_KeysSharingBits(3000, 12), false},
        {"one CRC, index made first", Crc_KeysSharingBits(6000, 32), true},
        {"one probe start", oneSlot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t n = c.keys.size();
        ASSERT_GE(n, 3000u);
        CDS_Map m;
        if (c.indexFirst) m.Expect(int32_t(n));
        for (size_t i = 0; i < n; ++i) {
            ScriptValue k = TextKey(c.keys[i]), v = RealValue(double(i));
            ASSERT_TRUE(m.Add(&k, &v)) << c.keys[i];
        }
        ScriptValue again = TextKey(c.keys[7]), seven = RealValue(-7);
        EXPECT_FALSE(m.Add(&again, &seven));
        EXPECT_EQ(m.count, int32_t(n));
        const uint64_t before = DS_MapPairsSeen + DS_MapSlotsSeen;
        for (size_t i = 0; i < n; ++i) {
            ScriptValue k = TextKey(c.keys[i]);
            const DS_MapNode* found = m.Find(&k);
            ASSERT_NE(found, nullptr) << c.keys[i];
            EXPECT_EQ(found->pair.value.real, double(i));
            std::string absent = c.keys[i];
            absent[0] = 'c';
            ScriptValue miss = TextKey(absent);
            EXPECT_EQ(m.Find(&miss), nullptr);
        }
        EXPECT_LE(DS_MapPairsSeen + DS_MapSlotsSeen - before, 16 * n); // a few each, not thousands
        size_t seen = 0;
        for (DS_MapNode* a = m.First(); a; a = m.Next(a), ++seen) {
            const DS_MapNode* b = m.Next(a);
            if (!b) continue;
            ASSERT_LE(a->hash & m.mask, b->hash & m.mask);
            if ((a->hash & m.mask) == (b->hash & m.mask)) {
                ASSERT_LT(a->pair.value.real, b->pair.value.real);
            }
        }
        EXPECT_EQ(seen, n);
        ScriptValue gone = TextKey(c.keys[10]), next = TextKey(c.keys[11]);
        m.Delete(&gone);
        EXPECT_EQ(m.Find(&gone), nullptr);
        ASSERT_NE(m.Find(&next), nullptr);
        EXPECT_EQ(m.Find(&next)->pair.value.real, 11);
    }
}

namespace {
// The keys of a map in its order, and keys put in the order of a map of that mask: by bucket,
// and in adding order within one.
std::vector<std::string> KeysInOrder(const CDS_Map* m) {
    std::vector<std::string> keys;
    for (DS_MapNode* n = m->First(); n; n = m->Next(n)) keys.push_back(n->pair.key.str);
    return keys;
}
std::vector<std::string> InBucketOrder(std::vector<std::string> keys, uint32_t mask) {
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        return (Crc32_String(a.c_str()) & mask) < (Crc32_String(b.c_str()) & mask);
    });
    return keys;
}
} // namespace

// Every way pairs come into a map, fed keys made to share one CRC-32 among keys of no design
// (into maps of 16 buckets, which make their index early; json_decode's have the default
// buckets): each pair costs a few slots and pairs, not one for every key before it, whether or
// not a look-up comes first, and each key is found at its own pair. A read or a copy yields the
// pairs in the order of the map written or copied.
TEST_F(DSMaps, EveryWayOfAddingKeysMadeToMeetStaysLinear) {
    std::vector<std::string> keys;
    for (const std::string& k : Crc_KeysSharingBits(1200, 32)) {
        keys.push_back(k);
        if (keys.size() % 4 == 0) keys.push_back("x" + std::to_string(keys.size()));
    }
    const size_t n = keys.size();
    std::string object = "{";
    for (size_t i = 0; i < n; ++i) object += (i ? ", \"" : "\"") + keys[i] + "\": " + std::to_string(i);
    object += "}";
    const int32_t source = int32_t(Real("ds_map_create", {16}));
    for (size_t i = 0; i < n; ++i) DS("ds_map_add", {source, keys[i].c_str(), int(i)});
    ASSERT_EQ(KeysInOrder(DS_Maps.Get(source)), InBucketOrder(keys, 15));
    auto filled = [&](const char* how) {
        const int32_t m = int32_t(Real("ds_map_create", {16}));
        for (size_t i = 0; i < n; ++i) DS(how, {m, keys[i].c_str(), int(i)});
        return m;
    };
    auto read = [&] {
        const Value text = DS("ds_map_write", {source});
        const int32_t m = int32_t(Real("ds_map_create", {16}));
        DS("ds_map_read", {m, text.Text().c_str()});
        return m;
    };
    auto copied = [&] {
        const int32_t m = int32_t(Real("ds_map_create", {16}));
        DS("ds_map_copy", {m, source});
        return m;
    };
    auto decoded = [&](const std::string& before, const std::string& after) {
        return [&, before, after] { return Json_DecodeText((before + object + after).c_str()); };
    };
    // The map of the keys inside the decoded map, under "m" or first in the list under "l".
    auto inner = [&](int32_t outer) { return int32_t(Real("ds_map_find_value", {outer, "m"})); };
    auto inList = [&](int32_t outer) {
        return int32_t(Real("ds_list_find_value", {Real("ds_map_find_value", {outer, "l"}), 0}));
    };
    auto itself = [](int32_t m) { return m; };
    struct Case {
        const char* what;
        std::function<int32_t()> fill;       // gives the id of a map holding what it made
        std::function<int32_t(int32_t)> map; // the map of the keys in it
    } cases[] = {
        {"ds_map_add", [&] { return filled("ds_map_add"); }, itself},
        {"ds_map_replace", [&] { return filled("ds_map_replace"); }, itself},
        {"ds_map_read", read, itself},
        {"ds_map_copy", copied, itself},
        {"json_decode", decoded("", ""), itself},
        {"json_decode, a map in a map", decoded(R"({"m": )", "}"), inner},
        {"json_decode, a map in a list", decoded(R"({"l": [)", "]}"), inList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = DS_MapPairsSeen + DS_MapSlotsSeen;
        const int32_t made = c.fill();
        EXPECT_LE(DS_MapPairsSeen + DS_MapSlotsSeen - before, 16 * n); // a few each, not thousands
        const CDS_Map* m = DS_Maps.Get(c.map(made));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->count, int32_t(n));
        EXPECT_EQ(KeysInOrder(m), InBucketOrder(keys, m->mask));
        for (size_t i = 0; i < n; i += 7) {
            ScriptValue k = TextKey(keys[i]);
            ASSERT_NE(m->Find(&k), nullptr) << keys[i];
            EXPECT_EQ(m->Find(&k)->pair.value.real, double(i));
        }
    }
    EXPECT_TRUE(Quiet());
}

// Removals after keys made to meet: a text that gives one key thousands of times reads at a few
// slots a pair and gives up its pairs first to last, and keys of distinct CRC-32s that a copy
// puts in neighbouring slots of its index, each at its home, go at a few slots each too.
TEST_F(DSMaps, PairsOfKeysMadeToMeetGoAsCheaply) {
    constexpr int32_t kPairs = 3000;
    // 3,000 pairs in 16 buckets lay their index out at 4,096 slots: the neighbours' homes there
    // are 0, 1, 2 and on (found by inverting the index's multiplicative hash), and all of them
    // fall in bucket 0.
    uint32_t inverse = 0x9E3779B1u;
    for (int i = 0; i < 5; ++i) inverse *= 2 - 0x9E3779B1u * inverse;
    const CrcKeys solver;
    CDS_Map once(1), neighbours;
    const std::string same = "again";
    for (int32_t i = 0; i < kPairs; ++i) {
        const std::string key = solver.WithCrc((uint32_t(i) << 20) * inverse);
        ScriptValue again = TextKey(same), k = TextKey(key), v = RealValue(i);
        once.Append(&again, &v);
        neighbours.Append(&k, &v);
    }
    char* text = once.Write();
    using Fill = std::function<void(CDS_Map&)>;
    const std::pair<const char*, Fill> cases[] = {
        {"one key, read", [&](CDS_Map& m) { m.Read(text); }},
        {"neighbouring slots, copied", [&](CDS_Map& m) { m.CopyFrom(neighbours); }},
    };
    for (const auto& [what, fill] : cases) {
        SCOPED_TRACE(what);
        CDS_Map m(16);
        uint64_t before = DS_MapPairsSeen + DS_MapSlotsSeen;
        fill(m);
        EXPECT_LE(DS_MapPairsSeen + DS_MapSlotsSeen - before, 16u * kPairs);
        ASSERT_EQ(m.count, kPairs);
        before = DS_MapPairsSeen + DS_MapSlotsSeen;
        for (int32_t i = 0; i < kPairs; ++i) {
            const DS_MapNode* first = m.First();
            ASSERT_EQ(first->pair.value.real, i);
            const std::string key = first->pair.key.str;
            ScriptValue k = TextKey(key);
            ASSERT_EQ(m.Find(&k), first);
            m.Delete(&k);
        }
        EXPECT_LE(DS_MapPairsSeen + DS_MapSlotsSeen - before, 16u * kPairs);
        EXPECT_EQ(m.count, 0);
    }
    MemoryManager_Free(text);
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
