// NameIndex: a table's entries by name, found without walking the table. The table keeps the
// names; the index keeps entry numbers in open-addressed slots by the names' hash, at most
// half full, and asks the table for an entry's name (nameOf(entry)) to compare or rehash.
// A table filled at start-up then costs a few dozen instructions a name instead of a
// comparison with every name before it at each look-up.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class NameIndex {
  public:
    // Which entry a name added twice keeps.
    enum class Repeat { KeepFirst, TakeLater };

    // Records entry (0 or more) under the name nameOf gives for it.
    template <class NameOf> void Add(int32_t entry, NameOf nameOf, Repeat repeat) {
        if (size_t(m_used + 1) * 2 > m_slots.size()) Grow(nameOf);
        const char* name = nameOf(entry);
        for (size_t i = Hash(name) & Mask();; i = (i + 1) & Mask()) {
            int32_t& slot = m_slots[i];
            if (slot == 0) {
                slot = entry + 1;
                ++m_used;
                return;
            }
            if (std::strcmp(nameOf(slot - 1), name) == 0) {
                if (repeat == Repeat::TakeLater) slot = entry + 1;
                return;
            }
        }
    }

    // The entry recorded for name (exact bytes); -1 for none.
    template <class NameOf> int32_t Find(const char* name, NameOf nameOf) const {
        if (m_used == 0 || !name) return -1;
        for (size_t i = Hash(name) & Mask();; i = (i + 1) & Mask()) {
            const int32_t slot = m_slots[i];
            if (slot == 0) return -1;
            if (std::strcmp(nameOf(slot - 1), name) == 0) return slot - 1;
        }
    }

    void Clear() {
        m_slots = {};
        m_used = 0;
    }

  private:
    static uint32_t Hash(const char* name) {
        uint32_t h = 2166136261u; // FNV-1a
        for (const unsigned char* p = (const unsigned char*)name; *p; ++p)
            h = (h ^ *p) * 16777619u;
        return h;
    }
    size_t Mask() const { return m_slots.size() - 1; }

    template <class NameOf> void Grow(NameOf nameOf) {
        // The first 1,024 slots hold a table of built-ins without rehashing on the way.
        std::vector<int32_t> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
        old.swap(m_slots);
        for (int32_t slot : old) {
            if (slot == 0) continue;
            size_t i = Hash(nameOf(slot - 1)) & Mask();
            while (m_slots[i] != 0)
                i = (i + 1) & Mask();
            m_slots[i] = slot;
        }
    }

    std::vector<int32_t> m_slots; // entry + 1; 0 is empty. A power of two in size, or none.
    int32_t m_used = 0;
};
