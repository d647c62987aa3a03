// Support_Map: CRC-32 and the map's buckets, pairs and iteration.
#include "Files/Support/Support_Map.h"

#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <random>
#include <unordered_map>

namespace {
// The byte table, and seven more that fold eight bytes at a time into the same CRC: table k
// gives the effect of a byte followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][n] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}
// Built at compile time: the tables are ready before anything is loaded, whoever asks first.
constexpr CrcTables kCrc = MakeCrcTables();

uint32_t Crc(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n >= 8; p += 8, n -= 8) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + 4, 4);
            lo ^= crc;
            crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
                  kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^ kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
        }
    }
    for (; n > 0; ++p, --n) crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

// SipHash-1-3: one compression round a word, three to finish, under a 128-bit key.
struct SipKey {
    uint64_t k0, k1;
};
SipKey DrawSipKey() {
    std::random_device device;
    auto word = [&device] { return uint64_t(device()) << 32 | device(); };
    return {word(), word()};
}

uint64_t SipHash13(const SipKey& key, const uint8_t* p, size_t n) {
    uint64_t v0 = key.k0 ^ 0x736f6d6570736575u, v1 = key.k1 ^ 0x646f72616e646f6du;
    uint64_t v2 = key.k0 ^ 0x6c7967656e657261u, v3 = key.k1 ^ 0x7465646279746573u;
    auto round = [&] {
        v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
        v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
    };
    const uint64_t last = uint64_t(n) << 56;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t m = 0;
        for (int i = 7; i >= 0; --i) m = m << 8 | p[i]; // little-endian on any machine
        v3 ^= m;
        round();
        v0 ^= m;
    }
    uint64_t m = last;
    for (size_t i = 0; i < n; ++i) m |= uint64_t(p[i]) << (8 * i);
    v3 ^= m;
    round();
    v0 ^= m;
    v2 ^= 0xFF;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

const char* TextOf(const ScriptValue* v) {
    return v->str ? v->str : "";
}

// One key for add, find, replace and delete: the same text, or the same number bytes.
bool SameKey(const ScriptValue* a, const ScriptValue* b) {
    bool sa = a->kind == VALUE_STRING, sb = b->kind == VALUE_STRING;
    if (sa != sb) return false;
    if (sa) return std::strcmp(TextOf(a), TextOf(b)) == 0;
    return std::memcmp(&a->real, &b->real, sizeof(double)) == 0;
}

// The match of find_next and find_previous: kinds equal, then texts or numbers.
bool ContentMatch(const ScriptValue* stored, const ScriptValue* key) {
    uint32_t k = Value_Kind(stored);
    if (k != Value_Kind(key)) return false;
    if (k == VALUE_STRING) return std::strcmp(TextOf(stored), TextOf(key)) == 0;
    if (k == VALUE_REAL) return stored->real == key->real;
    return false;
}
} // namespace

void Crc32_Init() {}

uint32_t Crc32_String(const char* text) {
    return text ? Crc((const uint8_t*)text, std::strlen(text)) : 0xFFFFFFFFu;
}

uint32_t Crc32_Bytes(const void* bytes, size_t length) {
    return Crc((const uint8_t*)bytes, length);
}

uint64_t DS_MapPairsSeen = 0;
uint64_t DS_MapSlotsSeen = 0;

uint32_t Crc32_Key(const ScriptValue* key) {
    if (key->kind == VALUE_STRING) return Crc32_String(key->str);
    return Crc32_Bytes(&key->real, sizeof(double));
}

uint32_t DS_MapKeyHash(const ScriptValue* key) {
    static const SipKey sipKey = DrawSipKey();
    uint64_t h;
    if (key->kind == VALUE_STRING) {
        const char* text = TextOf(key);
        h = SipHash13(sipKey, (const uint8_t*)text, std::strlen(text));
    } else {
        h = SipHash13(sipKey, (const uint8_t*)&key->real, sizeof(double));
    }
    return uint32_t(h ^ (h >> 32));
}

namespace {
// Signs of keys chosen to meet, for a look-up, an add or a removal to take as a reason to key the
// index by the seeded hash: a walk of more pairs of one bucket than kLongWalk (a map of the
// default buckets filled with keys of no design walks a few), more than kSameHashes other pairs
// of the key's whole CRC-32 on its probe (keys of no design all but never share one), or a probe
// longer than kLongProbe slots (keys whose CRCs were chosen to start their probes together; keys
// of no design make runs that long only in maps far larger than memory holds).
constexpr uint32_t kLongWalk = 16, kSameHashes = 8, kLongProbe = 1024;

// Whether a probe of a CRC-keyed index that passed `same` other pairs of its key's hash in `steps`
// slots shows keys chosen to meet.
bool KeysMadeToMeet(uint32_t same, uint32_t steps) {
    return same > kSameHashes || steps > kLongProbe;
}
} // namespace

struct CDS_Map::Repeats {
    std::unordered_map<const DS_MapNode*, std::deque<DS_MapNode*>> of;
};

CDS_Map::CDS_Map(int32_t n) {
    if (n < 1) n = DS_MAP_DEFAULT_BUCKETS;
    bucketCount = n;
    mask = uint32_t(n - 1);
    buckets = (DS_MapBucket*)MM_ALLOC(MemoryManager_ArraySize(size_t(n), sizeof(DS_MapBucket)), true);
}

CDS_Map::~CDS_Map() {
    ReleasePairs();
    MemoryManager_Free(buckets);
}

DS_MapNode* CDS_Map::Find(const ScriptValue* key) const {
    KeyHashes unused;
    return Look(key, &unused);
}

DS_MapNode* CDS_Map::Look(const ScriptValue* key, KeyHashes* hashes) const {
    if (m_index) {
        uint32_t k;
        if (m_seeded) {
            k = hashes->seeded = DS_MapKeyHash(key);
            hashes->hasSeeded = true;
        } else {
            k = hashes->crc = Crc32_Key(key);
            hashes->hasCrc = true;
        }
        const uint32_t home = Home(k);
        uint32_t same = 0, i = home;
        DS_MapNode* found = nullptr;
        for (;; i = (i + 1) & m_indexMask) {
            const IndexSlot& slot = m_index[i];
            if (!slot.node) break;
            if (slot.hash != k) continue;
            ++DS_MapPairsSeen;
            if (SameKey(&slot.node->pair.key, key)) {
                found = slot.node;
                break;
            }
            ++same;
        }
        const uint32_t steps = (i - home) & m_indexMask;
        DS_MapSlotsSeen += steps + 1;
        if (!m_seeded && KeysMadeToMeet(same, steps)) [[unlikely]]
            IndexResize(m_indexMask + 1, true);
        return found;
    }
    const uint32_t h = hashes->crc = Crc32_Key(key);
    hashes->hasCrc = true;
    uint32_t walked = 0;
    DS_MapNode* found = nullptr;
    for (DS_MapNode* n = buckets[h & mask].first; n; n = n->next) {
        ++DS_MapPairsSeen;
        ++walked;
        if (n->hash == h && SameKey(&n->pair.key, key)) {
            found = n;
            break;
        }
    }
    if (walked > kLongWalk) IndexResize(IndexFor(uint32_t(count) * 2), true);
    return found;
}

void CDS_Map::Append(const ScriptValue* key, const ScriptValue* value) {
    AppendHashed(key, value, KeyHashes{});
}

void CDS_Map::AppendHashed(const ScriptValue* key, const ScriptValue* value, const KeyHashes& hashes) {
    auto* node = (DS_MapNode*)MM_ALLOC(sizeof(DS_MapNode), true);
    node->hash = hashes.hasCrc ? hashes.crc : Crc32_Key(key);
    DS_Copy(&node->pair.key, key);
    DS_Copy(&node->pair.value, value);
    DS_MapBucket& b = buckets[node->hash & mask];
    node->prev = b.last;
    (b.last ? b.last->next : b.first) = node;
    b.last = node;
    ++count;
    if (m_index) {
        node->keyHash = !m_seeded ? node->hash : hashes.hasSeeded ? hashes.seeded : DS_MapKeyHash(&node->pair.key);
        if (uint32_t(count) > IndexHolds(m_indexMask + 1)) IndexResize(2 * (m_indexMask + 1), m_seeded);
        else if (IndexAdd(node)) [[unlikely]] IndexResize(m_indexMask + 1, true);
    } else if (int64_t(count) > int64_t(mask) + 1) {
        IndexResize(IndexFor(uint32_t(count) * 2), false);
    }
}

void CDS_Map::Expect(int32_t pairs) {
    if (int64_t(pairs) <= int64_t(mask) + 1 || pairs > (1 << 28)) return;
    uint32_t slots = IndexFor(uint32_t(pairs));
    if (!m_index || slots > m_indexMask + 1) IndexResize(slots, m_index && m_seeded);
}

bool CDS_Map::IndexAdd(DS_MapNode* node) const {
    IndexSlot* const index = m_index;
    const uint32_t slotMask = m_indexMask, k = node->keyHash, home = Home(k);
    uint32_t i = home;
    for (; index[i].node; i = (i + 1) & slotMask)
        if (index[i].hash == k) [[unlikely]]
            return IndexAddPastSameHash(node);
    index[i] = {node, k};
    const uint32_t steps = (i - home) & slotMask;
    DS_MapSlotsSeen += steps + 1;
    return !m_seeded && KeysMadeToMeet(0, steps);
}

// Out of line, so that the probe of an add that meets no other pair of its hash, as nearly every
// add of keys of no design, stays short.
[[gnu::noinline]] bool CDS_Map::IndexAddPastSameHash(DS_MapNode* node) const {
    const uint32_t k = node->keyHash, home = Home(k);
    uint32_t same = 0, i = home;
    for (; m_index[i].node; i = (i + 1) & m_indexMask) {
        if (m_index[i].hash != k) continue;
        const DS_MapNode* held = m_index[i].node;
        if (SameKey(&held->pair.key, &node->pair.key)) {
            if (!m_repeats) m_repeats = std::make_unique<Repeats>();
            m_repeats->of[held].push_back(node);
            DS_MapSlotsSeen += ((i - home) & m_indexMask) + 1;
            return false;
        }
        ++same;
    }
    m_index[i] = {node, k};
    const uint32_t steps = (i - home) & m_indexMask;
    DS_MapSlotsSeen += steps + 1;
    return !m_seeded && KeysMadeToMeet(same, steps);
}

void CDS_Map::IndexRemove(const DS_MapNode* node) {
    uint32_t hole = Home(node->keyHash);
    while (m_index[hole].node != node) hole = (hole + 1) & m_indexMask;
    // Every later pair of the run whose probe would pass the hole moves back into it, so no
    // probe meets an empty slot before its pair and pairs of one home keep their order.
    uint32_t i = (hole + 1) & m_indexMask;
    for (; m_index[i].node; i = (i + 1) & m_indexMask) {
        uint32_t home = Home(m_index[i].hash);
        if (((i - home) & m_indexMask) >= ((i - hole) & m_indexMask)) {
            m_index[hole] = m_index[i];
            hole = i;
        }
    }
    m_index[hole] = {nullptr, 0};
    // Keys of distinct CRC-32s chosen to fill neighbouring slots make one long run without a
    // long probe; a removal that walked one keys the index by the seeded hash.
    const uint32_t steps = (i - Home(node->keyHash)) & m_indexMask;
    DS_MapSlotsSeen += steps;
    if (!m_seeded && steps > kLongProbe) [[unlikely]]
        IndexResize(m_indexMask + 1, true);
}

// Out of line: only a map that Append gave a key twice has repeats.
[[gnu::noinline]] bool CDS_Map::IndexTakeRepeat(const DS_MapNode* node) {
    auto found = m_repeats->of.find(node);
    if (found == m_repeats->of.end()) return false;
    std::deque<DS_MapNode*>& waiting = found->second;
    DS_MapNode* next = waiting.front();
    waiting.pop_front();
    next->keyHash = node->keyHash;
    uint32_t slot = Home(node->keyHash);
    while (m_index[slot].node != node) slot = (slot + 1) & m_indexMask;
    m_index[slot].node = next;
    auto entry = m_repeats->of.extract(found);
    if (!waiting.empty()) {
        entry.key() = next;
        m_repeats->of.insert(std::move(entry));
    }
    return true;
}

void CDS_Map::IndexResize(uint32_t slots, bool seeded) const {
    // While there is an index, every pair holds its index hash; a new index, or one keyed anew,
    // works them out.
    const bool rehash = !m_index || seeded != m_seeded;
    MemoryManager_Free(m_index);
    m_index = (IndexSlot*)MM_ALLOC(MemoryManager_ArraySize(slots, sizeof(IndexSlot)), true);
    m_indexMask = slots - 1;
    m_indexShift = 32 - std::countr_zero(slots);
    m_seeded = seeded;
    m_repeats.reset();
    for (int32_t b = 0; b < bucketCount; ++b)
        for (DS_MapNode* n = buckets[b].first; n; n = n->next) {
            if (rehash) n->keyHash = seeded ? DS_MapKeyHash(&n->pair.key) : n->hash;
            if (IndexAdd(n)) [[unlikely]] {
                IndexResize(slots, true);
                return;
            }
        }
}

void CDS_Map::IndexDrop() {
    MemoryManager_Free(m_index);
    m_index = nullptr;
    m_repeats.reset();
    m_seeded = false;
    m_indexMask = 0;
    m_indexShift = 0;
}

bool CDS_Map::Add(const ScriptValue* key, const ScriptValue* value) {
    KeyHashes hashes;
    if (Look(key, &hashes)) return false;
    AppendHashed(key, value, hashes);
    return true;
}

bool CDS_Map::Replace(const ScriptValue* key, const ScriptValue* value) {
    KeyHashes hashes;
    DS_MapNode* n = Look(key, &hashes);
    if (!n) {
        AppendHashed(key, value, hashes);
        return false;
    }
    if (&n->pair.value == value) return true;
    ScriptValue copy{};
    DS_Copy(&copy, value);
    DS_Release(&n->pair.value);
    n->pair.value = copy;
    return true;
}

void CDS_Map::Delete(const ScriptValue* key) {
    DS_MapNode* n = Find(key);
    if (!n) return;
    DS_MapBucket& b = buckets[n->hash & mask];
    (n->prev ? n->prev->next : b.first) = n->next;
    (n->next ? n->next->prev : b.last) = n->prev;
    // The next pair of the key, when Append gave it more than one, takes its place in the index.
    if (m_index && !(m_repeats && IndexTakeRepeat(n))) IndexRemove(n);
    DS_Release(&n->pair.key);
    DS_Release(&n->pair.value);
    MemoryManager_Free(n);
    --count;
}

void CDS_Map::Clear() {
    ReleasePairs(true);
}

void CDS_Map::ReleasePairs(bool destroyOwned) {
    IndexDrop();
    // In iteration order, each pair's nested structure destroyed as its pair goes: nothing
    // they own refers back to this map.
    for (int32_t i = 0; i < bucketCount; ++i) {
        DS_MapNode* n = buckets[i].first;
        buckets[i].first = buckets[i].last = nullptr;
        while (n) {
            DS_MapNode* next = n->next;
            if (destroyOwned) DS_DestroyOwned(&n->pair.value, serial);
            DS_Release(&n->pair.key);
            DS_Release(&n->pair.value);
            MemoryManager_Free(n);
            n = next;
        }
    }
    count = 0;
}

void CDS_Map::CopyFrom(const CDS_Map& source) {
    if (&source == this) return;
    ReleasePairs();
    Expect(source.count);
    for (DS_MapNode* n = source.First(); n; n = source.Next(n)) {
        ScriptValue key{}, value{};
        DS_CopyOut(&key, &n->pair.key);
        DS_CopyOut(&value, &n->pair.value);
        Append(&key, &value);
        Code_FreeValue(&key);
        Code_FreeValue(&value);
    }
}

DS_MapNode* CDS_Map::First() const {
    if (count == 0) return nullptr;
    for (int32_t i = 0; i < bucketCount; ++i)
        if (buckets[i].first) return buckets[i].first;
    return nullptr;
}

DS_MapNode* CDS_Map::Last() const {
    if (count == 0) return nullptr;
    for (int32_t i = bucketCount - 1; i >= 0; --i)
        if (buckets[i].last) return buckets[i].last;
    return nullptr;
}

DS_MapNode* CDS_Map::Next(const DS_MapNode* n) const {
    if (n->next) return n->next;
    for (uint32_t i = (n->hash & mask) + 1; i < uint32_t(bucketCount); ++i)
        if (buckets[i].first) return buckets[i].first;
    return nullptr;
}

DS_MapNode* CDS_Map::Previous(const DS_MapNode* n) const {
    if (n->prev) return n->prev;
    for (int64_t i = int64_t(n->hash & mask) - 1; i >= 0; --i)
        if (buckets[i].last) return buckets[i].last;
    return nullptr;
}

DS_MapNode* CDS_Map::FindByContent(const ScriptValue* key) const {
    for (DS_MapNode* n = First(); n; n = Next(n))
        if (ContentMatch(&n->pair.key, key)) return n;
    return nullptr;
}

// ---- Engine entry points -----------------------------------------------------------------------

namespace {
void AddTextKey(CDS_Map* m, const char* key, const ScriptValue* value) {
    ScriptValue k{};
    k.kind = VALUE_STRING;
    k.str = (char*)key; // only read: Add copies it
    m->Add(&k, value);
}
} // namespace

int32_t DS_MapCreateFromPairs(int32_t count, const DS_MapPairSource* pairs) {
    auto* m = new CDS_Map();
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue v{};
        if (pairs[i].text) {
            v.kind = VALUE_STRING;
            v.str = (char*)pairs[i].text;
        } else {
            v.real = pairs[i].number;
        }
        AddTextKey(m, pairs[i].key, &v);
    }
    return DS_Maps.Store(m);
}

void DS_MapAddReal(int32_t id, const char* key, double value) {
    CDS_Map* m = DS_Maps.Get(id);
    if (!m) return;
    ScriptValue v{};
    v.real = value;
    AddTextKey(m, key, &v);
}

void DS_MapAddText(int32_t id, const char* key, const char* value) {
    CDS_Map* m = DS_Maps.Get(id);
    if (!m) return;
    ScriptValue v{};
    v.kind = VALUE_STRING;
    v.str = (char*)value;
    AddTextKey(m, key, &v);
}
