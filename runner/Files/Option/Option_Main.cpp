// Option_Main: the options record: a fixed run of u32 fields, then the user constants as
// {name offset, value offset} pairs.
#include "Files/Option/Option_Main.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Platform/MemoryManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

RunnerSwitches Runner_Switches;
GameOptions Options;
int32_t Option_ConstantCount = 0;
char** Option_ConstantNames = nullptr;
char** Option_ConstantValues = nullptr;
int32_t Option_VersionMajor = 0;
int32_t Option_VersionMinor = 0;

namespace {
// The fixed fields end before this offset and the constant pairs start at it, so a chunk shorter
// than 144 bytes cannot hold even the count at 140.
constexpr uint32_t kConstantsAt = 144; // the count is the u32 before it

// atoi with a 32-bit result: leading digits, saturated; 0 when there are none.
int32_t TextToInt(const char* text) {
    // strtoll skips leading space, takes a sign, stops at the first non-digit and saturates on
    // overflow; the clamp then gives "12abc" 12 and "9999999999" INT32_MAX.
    long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Copies text into a table slot, reusing the slot's block when it is large enough; null
// frees the slot.
void SetSlot(char*& slot, const char* text) {
    if (!text) {
        MemoryManager_Free(slot);
        slot = nullptr;
        return;
    }
    size_t n = std::strlen(text) + 1;
    // A block is reused only when it has room for the text and its terminator, so "abc" needs a
    // block of at least 4 bytes.
    if (slot && MemoryManager_GetSize(slot) >= n) {
        std::memcpy(slot, text, n);
        return;
    }
    MemoryManager_Free(slot);
    slot = MM_STRDUP(text);
}

void FreeTable(char**& table) {
    // The slot count comes from Option_ConstantCount, so it must still hold the table size when
    // this runs; a null table frees no slots.
    for (int32_t i = 0; table && i < Option_ConstantCount; ++i)
        MemoryManager_Free(table[i]);
    MemoryManager_Free(table);
    table = nullptr;
}
} // namespace

void Option_Free() {
    FreeTable(Option_ConstantNames);
    FreeTable(Option_ConstantValues);
    // Reset only after both tables are freed, since FreeTable reads the count.
    Option_ConstantCount = 0;
}

void Option_Defaults() {
    Options = GameOptions{};
    Option_Free();
    Option_VersionMajor = Option_VersionMinor = 0;
    // Only showErrors is reset here; the other switches keep their values.
    Runner_Switches.showErrors = !Runner_Switches.noErrorsSwitch;
}

bool Option_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    if (size < kConstantsAt)
        return Resource_Refuse("OPTN: the record needs %u bytes, the chunk has %u", kConstantsAt, size);
    // word reads a signed value as is; flag turns any nonzero u32 into true.
    auto word = [&](uint32_t at) { return ReadS32(payload + at); };
    auto flag = [&](uint32_t at) { return ReadU32(payload + at) != 0; };
    GameOptions& o = Options;
    o.fullScreen = flag(0);
    o.option4 = flag(4);
    o.newAudioEngine = flag(8);
    o.option12 = flag(12);
    o.showCursor = flag(16);
    o.option20 = word(20);
    o.option24 = flag(24);
    o.option28 = flag(28);
    o.windowColour = word(32);
    // The colour goes to the graphics side as soon as it is read.
    Graphics_SetWindowColour(o.windowColour);
    o.setDisplayMode = flag(36);
    o.colourDepthCode = word(40);
    o.resolutionCode = word(44);
    o.frequencyCode = word(48);
    o.option52 = flag(52);
    o.option56 = word(56);
    o.altEnterTogglesFullScreen = flag(60);
    o.option64 = flag(64);
    o.option68 = flag(68);
    o.option72 = flag(72);
    o.option76 = flag(76);
    o.option80 = flag(80);
    o.option84 = word(84);
    o.freezeWhenInactive = flag(88);
    o.option92 = flag(92);
    if (o.option92) o.option92Values[0] = o.option92Values[1] = 0;
    o.option104 = ReadU32(payload + 104);
    // On failure the load stops, with the fields above already set and the constant tables
    // untouched.
    if (!FixupOffset(o.option104, block, "OPTN option 104")) return false;
    o.option108 = flag(108);
    // Stored as 0 or 1, so the default 255 remains only where the chunk is never loaded.
    o.option112 = flag(112) ? 1 : 0;
    o.option116 = flag(116);
    o.option124 = flag(124);
    o.allErrorsFatal = flag(128);
    o.uninitialisedVariablesAreErrors = flag(132);
    if (Runner_Header.format >= 5) o.option136 = flag(136);
    // Applied after reading, so the switch wins over the file.
    if (Runner_Switches.forceWindowed) o.fullScreen = false;

    uint32_t count = ReadU32(payload + kConstantsAt - 4);
    // The product is taken in 64 bits so a huge count cannot wrap: 3 constants need 24 bytes after
    // offset 144, so a chunk of at least 168.
    if (uint64_t(count) * 8 > size - kConstantsAt)
        return Resource_Refuse("OPTN: %u constants do not fit in %u bytes", count, size - kConstantsAt);
    // Every offset is checked before the tables change, so a bad pair refuses the chunk with the
    // old constant tables intact.
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pair = payload + kConstantsAt + 8 * i;
        if (!FixupOffset(ReadU32(pair), block, "OPTN constant name") ||
            !FixupOffset(ReadU32(pair + 4), block, "OPTN constant value"))
            return false;
    }
    // The tables grow to the count and never shrink; slots past an old count start null.
    if (int32_t(count) > Option_ConstantCount) {
        // Both tables grow to the same size; a count below the old one leaves Option_ConstantCount
        // at the larger value, so FreeTable still frees every slot.
        size_t bytes = size_t(count) * sizeof(char*);
        MemoryManager_ReAllocField((void**)&Option_ConstantNames, uint32_t(bytes), __FILE__, __LINE__);
        MemoryManager_ReAllocField((void**)&Option_ConstantValues, uint32_t(bytes), __FILE__, __LINE__);
        Option_ConstantCount = int32_t(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pair = payload + kConstantsAt + 8 * i;
        const char* name = block.Text(ReadU32(pair));
        const char* value = block.Text(ReadU32(pair + 4));
        SetSlot(Option_ConstantNames[i], name);
        SetSlot(Option_ConstantValues[i], value);
        // Where a name repeats, the last pair read wins; a missing value text gives 0.
        if (name && std::strcmp(name, "VersionMajor") == 0)
            Option_VersionMajor = value ? TextToInt(value) : 0;
        if (name && std::strcmp(name, "VersionMinor") == 0)
            Option_VersionMinor = value ? TextToInt(value) : 0;
    }
    return true;
}
