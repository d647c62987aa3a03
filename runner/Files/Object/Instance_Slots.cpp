// Instance_Slots: where an instance's game variables lie (SlotLayout, SlotDirectory), the
// making of their blocks and their release.
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Platform/FixedPool.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {
// The layout that gives out places for what `layout` placed: the newest of its copies.
SlotLayout* Newest(SlotLayout* layout) {
    while (layout->next)
        layout = layout->next;
    return layout;
}

// A layout placing count slots, the first `from->count` of them where from places them (none
// placed when from is null); from gives out no more places. Layouts are tables of the
// process' life, shared by instances without end, so they come from the system heap and the
// memory manager counts only what each instance holds; they are never freed (an instance made
// under an earlier slot count or an earlier set of objects may still look into one).
SlotLayout* NewLayout(uint32_t count, SlotLayout* from) {
    auto* layout = (SlotLayout*)std::malloc(sizeof(SlotLayout) + sizeof(uint32_t) * std::max<size_t>(count, 1));
    if (!layout) MemoryManager_OutOfMemory();
    layout->count = count;
    layout->placed = from ? from->placed : 0;
    layout->next = nullptr;
    uint32_t kept = from ? std::min(from->count, count) : 0;
    if (from) std::copy_n(from->Place(), kept, layout->Place());
    std::fill(layout->Place() + kept, layout->Place() + count, SlotLayout::kUnplaced);
    static std::vector<SlotLayout*>* made = new std::vector<SlotLayout*>; // reachable for good
    made->push_back(layout);
    if (from) from->next = layout;
    return layout;
}

// The layout each object's instances take, by object index + 1 (0: instances without an object).
std::vector<SlotLayout*>& ByObject() {
    static std::vector<SlotLayout*>* byObject = new std::vector<SlotLayout*>; // see NewLayout
    return *byObject;
}

// The layout the instances of an object take (objectIndex -1: those without an object),
// covering the game's present slot count.
SlotLayout* LayoutOf(int32_t objectIndex) {
    std::vector<SlotLayout*>& byObject = ByObject();
    size_t at = size_t(objectIndex + 1);
    if (at >= byObject.size()) byObject.resize(at + 1, nullptr);
    SlotLayout*& layout = byObject[at];
    if (layout) layout = Newest(layout);
    uint32_t count = uint32_t(Instance_SlotCount());
    if (!layout || layout->count < count) layout = NewLayout(count, layout);
    return layout;
}

uint32_t BlocksFor(uint32_t places) {
    return (places + CInstance::kSlotBlock - 1) / CInstance::kSlotBlock;
}

constexpr size_t DirectoryBytes(uint32_t blockCount) {
    return sizeof(SlotDirectory) + sizeof(ScriptValue*) * size_t(blockCount - 1);
}

// Directories of up to four lines, each record starting on a line of its own.
constexpr uint32_t kPoolStride = 256;
static_assert(kPoolStride % 64 == 0 && DirectoryBytes(1) <= kPoolStride);
static_assert(offsetof(SlotDirectory, first) + sizeof(ScriptValue) * SlotDirectory::kInFirstLine <= 64);
FixedPool& Directories() {
    static FixedPool* pool = new FixedPool(kPoolStride, 64, 256); // never destroyed: see FixedPool
    return *pool;
}
bool Pooled(uint32_t madeFor) { return DirectoryBytes(madeFor) <= kPoolStride; }

// A directory with its first block (real 0s) and room for blockCount blocks under layout, the
// later ones not made.
SlotDirectory* NewDirectory(SlotLayout* layout, uint32_t blockCount) {
    const size_t bytes = DirectoryBytes(blockCount);
    SlotDirectory* d;
    if (Pooled(blockCount)) {
        d = (SlotDirectory*)Directories().Take();
        std::memset((void*)d, 0, bytes);
    } else {
        d = (SlotDirectory*)MM_ALLOC(bytes, true);
    }
    d->layout = layout;
    d->count = layout->count;
    d->blockCount = d->madeFor = blockCount;
    d->later = d->InlineLater();
    return d;
}
} // namespace

void Instance_ForgetSlotLayouts() {
    ByObject().clear();
}

bool Instance_SlotsInFirstLine(int32_t objectIndex) {
    const std::vector<SlotLayout*>& byObject = ByObject();
    size_t at = size_t(objectIndex + 1);
    if (at >= byObject.size() || !byObject[at]) return true;
    return Newest(byObject[at])->placed <= SlotDirectory::kInFirstLine;
}

int64_t Instance_SlotPoolBytes() {
    return Directories().Live() * kPoolStride;
}

ScriptValue* CInstance::MakeSlot(int32_t i) {
    SlotDirectory* d = slotBlocks;
    if (!d) {
        // As many entries as the object's instances have filled blocks so far: most instances
        // of an object reach what the others did.
        SlotLayout* layout = LayoutOf(object ? object_index : -1);
        d = slotBlocks = NewDirectory(layout, std::max<uint32_t>(BlocksFor(layout->placed), 1));
    } else if (d->layout->next || uint32_t(i) >= d->count) {
        // The layout was copied (the game declared more slots) since the instance took it, or
        // is to be now: the copy places the instance's slots where they are, so no value moves.
        d->layout = Newest(d->layout);
        if (d->layout->count <= uint32_t(i)) d->layout = NewLayout(uint32_t(Instance_SlotCount()), d->layout);
        d->count = d->layout->count;
    }
    SlotLayout* layout = d->layout;
    uint32_t& place = layout->Place()[i];
    if (place == SlotLayout::kUnplaced) place = layout->placed++;
    if (place < kSlotBlock) return d->first + place;
    uint32_t b = place / kSlotBlock;
    if (b >= d->blockCount) {
        // Room for the blocks the layout has placed: the entries move to a block of their own
        // (the directory itself stays where it is, with the first block's values), and the
        // entries added are null.
        uint32_t blockCount = std::max(b + 1, BlocksFor(layout->placed));
        size_t bytes = sizeof(ScriptValue*) * size_t(blockCount - 1);
        if (d->later == d->InlineLater()) {
            auto** later = (ScriptValue**)MM_ALLOC(bytes, true);
            std::copy_n(d->later, d->blockCount - 1, later);
            d->later = later;
        } else {
            d->later = (ScriptValue**)MM_REALLOC(d->later, bytes);
        }
        d->blockCount = blockCount;
    }
    ScriptValue*& block = d->later[b - 1];
    if (!block) block = (ScriptValue*)MM_ALLOC(sizeof(ScriptValue) * kSlotBlock, true); // zero: the real 0
    return block + place % kSlotBlock;
}

void CInstance::FreeSlots() {
    SlotDirectory* d = slotBlocks;
    if (!d) return;
    for (ScriptValue& v : d->first)
        Code_FreeValue(&v);
    for (uint32_t b = 1; b < d->blockCount; ++b)
        if (ScriptValue* block = d->later[b - 1]) {
            for (uint32_t i = 0; i < kSlotBlock; ++i)
                Code_FreeValue(&block[i]);
            MemoryManager_Free(block);
        }
    if (d->later != d->InlineLater()) MemoryManager_Free(d->later);
    if (Pooled(d->madeFor))
        Directories().Give(d);
    else
        MemoryManager_Free(d);
    slotBlocks = nullptr;
}
