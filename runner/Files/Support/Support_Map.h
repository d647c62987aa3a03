// Support_Map: the script map (pairs of values found by the CRC-32 of the key) and the CRC-32
// routine. Pairs come out bucket by bucket from bucket 0, and inside a bucket in adding order.
#pragma once
#include "Files/Support/Support_Data_Structures.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

// The reflected CRC-32 table (IEEE 802.3), built before anything is loaded. The hash starts
// at 0xFFFFFFFF and is not inverted at the end: "abc" gives 0xCADBBE3D.
void Crc32_Init();
uint32_t Crc32_String(const char* text); // null hashes as the empty text
uint32_t Crc32_Bytes(const void* bytes, size_t length);
// A key's hash: a string's text, else the 8 bytes of the number part.
uint32_t Crc32_Key(const ScriptValue* key);
// A key's hash for the map's index: SipHash-1-3 of its content (a string's text, else the 8
// bytes of the number part) under a key drawn at random once per process, so that no file or
// script can choose keys that share it, as they can keys that share a CRC-32.
uint32_t DS_MapKeyHash(const ScriptValue* key);

struct DS_MapPair {
    ScriptValue key;
    ScriptValue value;
};
struct DS_MapNode {
    DS_MapNode* prev;
    DS_MapNode* next;
    uint32_t hash;    // the key's CRC-32: its bucket, and so its place in the order
    uint32_t keyHash; // while the map keeps an index, the hash it files the pair by
    DS_MapPair pair;
};
struct DS_MapBucket {
    DS_MapNode* first;
    DS_MapNode* last;
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 4096;

class CDS_Map : public CDS_Base {
public:
    // A bucket count below 1 gives the default; other counts keep mask = count - 1, so a
    // count that is no power of two leaves some buckets unused.
    explicit CDS_Map(int32_t bucketCount = DS_MAP_DEFAULT_BUCKETS);
    ~CDS_Map() override; // releases the pairs; nested structures are left alone

    // A key is found by its hash, then by its content (both strings: equal texts; neither a
    // string: equal number bytes), so two keys with one hash stay two pairs. Though const, a
    // look-up may lay the map's index out anew (see below): two threads must not look up in one
    // map at once (maps belong to the main thread).
    DS_MapNode* Find(const ScriptValue* key) const;
    // Copies of key and value (kind words whole) appended; false when the key is there.
    bool Add(const ScriptValue* key, const ScriptValue* value);
    // True when an existing value was replaced; false when the pair was added.
    bool Replace(const ScriptValue* key, const ScriptValue* value);
    void Delete(const ScriptValue* key);
    // Appends without looking for the key (the text form's reader and the copy), so a key may
    // come twice: a look-up finds its first pair while that lives.
    void Append(const ScriptValue* key, const ScriptValue* value);
    // Readies the map for that many pairs in all before they are added (a decoder that knows
    // its count), so that its index is made once instead of grown step by step.
    void Expect(int32_t pairs);
    // Destroys the nested structures this map owns and releases every pair.
    void Clear();
    // Releases every pair; nested structures are left alone unless destroyOwned is set.
    void ReleasePairs(bool destroyOwned = false);
    // The destination's pairs become copies of the source's, marks dropped, in the source's
    // order, into this map's own buckets.
    void CopyFrom(const CDS_Map& source);

    // Iteration order.
    DS_MapNode* First() const;
    DS_MapNode* Last() const;
    DS_MapNode* Next(const DS_MapNode* n) const;
    DS_MapNode* Previous(const DS_MapNode* n) const;
    // The first pair in iteration order whose key matches by content (kinds equal, then equal
    // texts or exactly equal numbers; other kinds match nothing); null when none.
    DS_MapNode* FindByContent(const ScriptValue* key) const;

    char* Write() const;
    void Read(const char* text);

    int32_t bucketCount;
    uint32_t mask;
    int32_t count = 0;
    DS_MapBucket* buckets;

private:
    // Once the map holds more pairs than buckets, its pairs are also found through an index by
    // their whole hash that grows with them (open addressing, linear probing), so a look-up or an
    // add costs the same at any size; the buckets alone still give the order. The index is keyed
    // by the pairs' CRC-32 until a look-up, an add or a removal meets signs of keys chosen to
    // share it, or a bucket, or a run of slots: from then on it is keyed by their seeded hash
    // (DS_MapKeyHash), which no chosen keys can share but by chance, and a walk of a long bucket
    // makes it so keyed at once. The index is only a faster way to the same pairs, so a look-up
    // may remake it (hence the mutable members). A slot keeps its pair's hash beside it, so a
    // probe reads no pair but the ones it matches.
    struct IndexSlot {
        DS_MapNode* node;
        uint32_t hash;
    };
    mutable IndexSlot* m_index = nullptr;
    mutable uint32_t m_indexMask = 0; // slots - 1: a power of two
    mutable int32_t m_indexShift = 0; // 32 - log2(slots)
    mutable bool m_seeded = false;    // keyed by DS_MapKeyHash rather than the CRC-32
    // The later pairs of each key that Append gave more than once, in adding order, by the pair
    // the index holds for the key: they wait there for it to go rather than lengthen the key's
    // probe, as a text that repeats one key thousands of times would. Made only when a key comes
    // twice.
    struct Repeats;
    mutable std::unique_ptr<Repeats> m_repeats;
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B1u) >> m_indexShift; }
    // Pairs an index of that many slots holds before it grows (three quarters full: a probe
    // reads a few neighbouring slots), and the slots for that many pairs.
    static uint32_t IndexHolds(uint32_t slots) { return slots / 4 * 3; }
    static uint32_t IndexFor(uint32_t pairs) {
        uint32_t slots = std::bit_ceil(pairs);
        return IndexHolds(slots) < pairs ? 2 * slots : slots;
    }
    // The hashes of a key that a look-up worked out, for the pair then added not to work them
    // out again.
    struct KeyHashes {
        uint32_t crc = 0, seeded = 0;
        bool hasCrc = false, hasSeeded = false;
    };
    DS_MapNode* Look(const ScriptValue* key, KeyHashes* hashes) const;
    void AppendHashed(const ScriptValue* key, const ScriptValue* value, const KeyHashes& hashes);
    // Files the pair, already in its bucket, in the index (or among the repeats of its key);
    // true when its probe met the signs of keys chosen to share the CRC-32 that keys the index.
    bool IndexAdd(DS_MapNode* node) const;
    // IndexAdd once its probe meets a pair of the same hash: a pair of the same key takes the
    // node among its repeats.
    bool IndexAddPastSameHash(DS_MapNode* node) const;
    // Takes out of the index a pair the index holds, already out of its bucket, that has no
    // repeats; IndexTakeRepeat instead gives its slot to the first of its repeats, if it has any.
    void IndexRemove(const DS_MapNode* node);
    bool IndexTakeRepeat(const DS_MapNode* node);
    // Lays the index out anew at that many slots, keyed by the seeded hash or the CRC-32 (then
    // by the seeded hash after all when its probes meet the signs).
    void IndexResize(uint32_t slots, bool seeded) const;
    void IndexDrop();
};

// For the tests only, which bound the work of the map's look-ups, adds and removals: the pairs
// look-ups (Find) compared with the key, and the index slots look-ups, adds and removals passed.
// Each costs those paths one add to a counter.
extern uint64_t DS_MapPairsSeen;
extern uint64_t DS_MapSlotsSeen;

// A map of count pairs {text key; number; text or null} with the default buckets: the text
// when given, else the number; a repeated key keeps its first value. Gives the new map's id.
struct DS_MapPairSource {
    const char* key;
    double number;
    const char* text;
};
int32_t DS_MapCreateFromPairs(int32_t count, const DS_MapPairSource* pairs);
// Add a pair as ds_map_add does, to a map the caller knows to be alive.
void DS_MapAddReal(int32_t id, const char* key, double value);
void DS_MapAddText(int32_t id, const char* key, const char* value);
