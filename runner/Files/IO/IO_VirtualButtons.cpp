// IO_VirtualButtons: the on-screen button table, its options-file section, the per-step hit
// test, the drawing and the game-save block.
#include "Files/IO/IO_VirtualButtons.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Services.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Records are found by scanning flags up to IO_VirtualButtonCount, with 0 meaning free. After a
// game load with a smaller count, the records past it stay out of reach until
// IO_ResetVirtualButtons or a load with a larger count.
VirtualButton IO_VirtualButtons[IO_VIRTUAL_BUTTON_COUNT];
int32_t IO_VirtualButtonCount = IO_VIRTUAL_BUTTON_COUNT;
// Word 0 of a present point is cleared by IO_ApplyVirtualButtons after its hit test, so a touch
// counts for one step unless IO_TouchFromMouse sets it again; words 3 and 4 are neither read nor
// written here.
int32_t IO_TouchPoints[IO_TOUCH_POINT_COUNT][5];
ScriptValue* (*IO_ConstantLookup)(const char* name) = nullptr;

namespace {
constexpr int32_t kStateTag = 851;
// 44 bytes per saved record; IO_LoadState hands this size to the reader's count check so that a
// count the bytes left cannot hold fails the load.
constexpr int32_t kButtonBytes = 2 + 2 + 10 * 4;
constexpr uint32_t kTouchPresent = 0x80000000u;

uint32_t g_previousMask = 0; // bit i: record i was down in the previous step
std::string g_textureName;   // the options file's "TEXTURE", kept for the run

// The records carry their own index from the start.
struct TableIds {
    // Runs during static initialisation, so every record has its index as id before any other code
    // touches the table; IO_ResetVirtualButtons and IO_LoadState set the same ids for the records
    // they clear.
    TableIds() {
        for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) IO_VirtualButtons[i].id = int16_t(i);
    }
} g_tableIds;

// The low 8 bits of a constant's value; 0 for a name no constant has.
int32_t ConstantByte(const char* name) {
    ScriptValue* v = IO_ConstantLookup ? IO_ConstantLookup(name) : nullptr;
    if (!v || Value_Kind(v) != VALUE_REAL) return 0;
    // The value is truncated, then only its low byte is kept: 65.9 gives 65, 288 gives 32.
    return Code_TruncToInt(v->real) & 0xFF;
}

// A "VK_" name goes through the constants; an "MB_" name gives 0, since a KEY entry cannot name a
// mouse button; otherwise the first character's byte, unchanged in case: "A" gives 65, "abc" gives
// 97; empty or leading whitespace gives 0.
int32_t KeyOf(const char* text) {
    if (std::strncmp(text, "VK_", 3) == 0) return ConstantByte(text);
    if (std::strncmp(text, "MB_", 3) == 0) return 0;
    if (!*text || std::isspace(uint8_t(*text))) return 0;
    return uint8_t(*text);
}

// The GUI size (the base size where unset, or not above 0) and the base size.
struct Scale {
    // 64-bit so the coordinate products in IO_ApplyVirtualButtons cannot overflow.
    int64_t gw, gh, bw, bh;
};
Scale CurrentScale() {
    WindowMetrics m = Graphics_WindowMetrics();
    // The base size is kept at least 1, so dividing by bw or bh never divides by zero.
    Scale s{Platform_GuiWidth, Platform_GuiHeight, m.baseWidth > 0 ? m.baseWidth : 1, m.baseHeight > 0 ? m.baseHeight : 1};
    if (s.gw <= 0) s.gw = s.bw;
    if (s.gh <= 0) s.gh = s.bh;
    return s;
}

// Only ORs bits in, never clearing what real devices set this step: down with an edge is a press,
// down without one is held, up with an edge is a release, and up without one changes nothing.
void Merge(uint8_t* held, uint8_t* pressed, uint8_t* released, bool down, bool edge) {
    *pressed |= uint8_t(down && edge);
    *held |= uint8_t(down && !edge);
    *released |= uint8_t(!down && edge);
}
} // namespace

VirtualButton* IO_FindFreeVirtualButton() {
    for (int32_t i = 0; i < IO_VirtualButtonCount; ++i)
        if (IO_VirtualButtons[i].flags == 0) return &IO_VirtualButtons[i];
    return nullptr;
}

void IO_DeleteVirtualButton(int32_t index) {
    // Only the flags are cleared; the other fields stay until the record is taken again.
    if (index >= 0 && index < IO_VirtualButtonCount) IO_VirtualButtons[index].flags = 0;
}

void IO_ClearVirtualButtons() {
    // All 128 records, not just the current count; a button down in the previous step gets no
    // release merged, because free records are skipped by the hit test.
    for (VirtualButton& b : IO_VirtualButtons) b.flags = 0;
}

void IO_ResetVirtualButtons() {
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) {
        IO_VirtualButtons[i] = VirtualButton();
        IO_VirtualButtons[i].id = int16_t(i);
    }
    IO_VirtualButtonCount = IO_VIRTUAL_BUTTON_COUNT;
    std::memset(IO_TouchPoints, 0, sizeof IO_TouchPoints);
    g_previousMask = 0;
}

// An empty hook, called once the options file's buttons are read.
static void IO_EmptyIniHook(IniFile*) {}

// Buttons come from sections IO_BUTTON_0 to IO_BUTTON_{n-1}; a NUM_BUTTONS of 0 or below makes
// none. An absent TEXTURE key leaves any earlier texture name in place.
int32_t IO_LoadVirtualButtons(IniFile* ini) {
    if (!ini) return 0;
    int32_t n = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    if (ini->FindKey("IO_VIRTUAL_BUTTONS", "TEXTURE"))
        g_textureName = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", "");
    int32_t made = 0;
    for (int32_t i = 0; i < n; ++i) {
        VirtualButton* b = IO_FindFreeVirtualButton();
        if (!b) continue; // more than the table holds: the rest are skipped
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        b->x = ini->ReadInt(section, "X", 0);
        b->y = ini->ReadInt(section, "Y", 0);
        b->w = ini->ReadInt(section, "W", 0);
        b->h = ini->ReadInt(section, "H", 0);
        b->u = ini->ReadInt(section, "U", 0);
        b->v = ini->ReadInt(section, "V", 0);
        // Exclusive edges for the hit test: X 10 and W 20 give right 30, so x from 10 to 29 hits.
        b->right = b->x + b->w;
        b->bottom = b->y + b->h;
        b->key = ini->FindKey(section, "KEY") ? KeyOf(ini->ReadString(section, "KEY", "")) : 0;
        b->mouseButton = 0;
        if (ini->FindKey(section, "BUTTON")) {
            const char* text = ini->ReadString(section, "BUTTON", "");
            // Only an "MB_" name is taken; a button with neither a key nor a mouse button 1 to 3
            // changes nothing in IO_ApplyVirtualButtons.
            if (std::strncmp(text, "MB_", 3) == 0) b->mouseButton = ConstantByte(text);
        }
        b->flags = VIRTUAL_BUTTON_IN_USE; // hidden until virtual_key_show
        ++made;
    }
    IO_EmptyIniHook(ini);
    return made;
}

void IO_TouchFromMouse() {
    if (!IO_MouseButtonDown(1, 0)) return;
    WindowMetrics m = Graphics_WindowMetrics();
    // The picture's size in client pixels, without the letterbox bars on both sides.
    int64_t pw = m.clientWidth - 2 * m.letterboxX, ph = m.clientHeight - 2 * m.letterboxY;
    if (pw <= 0 || ph <= 0) return;
    int32_t* point = IO_TouchPoints[0];
    point[0] = int32_t(kTouchPresent);
    // Example: client width 1000, letterbox 100 and base width 400 give pw 800; a mouse x of 500
    // maps to (500 - 100) * 400 / 800 = 200.
    point[1] = int32_t(int64_t(IO_GetMouseX(0) - m.letterboxX) * m.baseWidth / pw);
    point[2] = int32_t(int64_t(IO_GetMouseY(0) - m.letterboxY) * m.baseHeight / ph);
}

void IO_ApplyVirtualButtons() {
    const Scale s = CurrentScale();
    uint32_t mask = 0;
    for (int32_t* point : IO_TouchPoints) {
        if (!(uint32_t(point[0]) & kTouchPresent)) continue;
        // Base units to GUI units: with base 400 and GUI 800, a point x of 200 tests as 400. The
        // mask is a union, so two touches on one button count once.
        int64_t gx = int64_t(point[1]) * s.gw / s.bw, gy = int64_t(point[2]) * s.gh / s.bh;
        // Only the first 32 records fit the step's mask; the others never go down.
        for (int32_t i = 0; i < IO_VirtualButtonCount && i < 32; ++i) {
            const VirtualButton& b = IO_VirtualButtons[i];
            if ((b.flags & VIRTUAL_BUTTON_IN_USE) && b.x <= gx && gx < b.right && b.y <= gy && gy < b.bottom)
                mask |= 1u << i;
        }
        point[0] = 0;
    }
    // Previous 0b01 and now 0b11 give changed 0b10: record 1 is pressed and record 0 is held.
    const uint32_t changed = mask ^ g_previousMask;
    InputState& f = IO_State;
    for (int32_t i = 0; i < IO_VirtualButtonCount; ++i) {
        const VirtualButton& b = IO_VirtualButtons[i];
        if (!(b.flags & VIRTUAL_BUTTON_IN_USE)) continue;
        bool down = i < 32 && (mask >> i & 1), edge = i < 32 && (changed >> i & 1);
        if (b.key != 0) {
            // The key wins over a mouse button; a negative key or one above 255 fails the unsigned
            // test and merges nothing. Mouse buttons 1 to 3 map to slots 0 to 2.
            if (uint32_t(b.key) <= 255) Merge(&f.keyHeld[b.key], &f.keyPressed[b.key], &f.keyReleased[b.key], down, edge);
        } else if (b.mouseButton >= 1 && b.mouseButton <= 3) {
            int32_t k = b.mouseButton - 1;
            Merge(&f.mouseHeld[k], &f.mousePressed[k], &f.mouseReleased[k], down, edge);
        }
    }
    g_previousMask = mask;
}

void IO_DrawVirtualButtons() {
    int32_t shown = 0;
    // Shown records are counted first, to size the request at six vertices (two triangles) each.
    for (int32_t i = 0; i < IO_VirtualButtonCount; ++i) shown += (IO_VirtualButtons[i].flags & VIRTUAL_BUTTON_SHOWN) ? 1 : 0;
    if (shown == 0) return;
    const Scale s = CurrentScale();
    // GUI units back to base units: with GUI 800 and base 400, sx is 0.5 and a button at x 400
    // draws at 200.
    const double sx = double(s.bw) / double(s.gw), sy = double(s.bh) / double(s.gh);
    Graphics_SaveOverlayState();
    auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, nullptr, 24, 6 * shown));
    // When no vertices are given, nothing is drawn, but the overlay state is still restored.
    if (v) {
        for (int32_t i = 0; i < IO_VirtualButtonCount; ++i) {
            const VirtualButton& b = IO_VirtualButtons[i];
            if (!(b.flags & VIRTUAL_BUTTON_SHOWN)) continue;
            const float left = float(b.x * sx), top = float(b.y * sy);
            const float right = float(b.right * sx), bottom = float(b.bottom * sy);
            const float corners[6][2] = {{left, top},      {right, top},   {right, bottom},
                                         {right, bottom}, {left, bottom}, {left, top}};
            // Texture coordinates are 0; the record's u and v play no part in drawing.
            for (const auto& c : corners) *v++ = VertexPosColourUV{c[0], c[1], 0.5f, 0xFFFFFFFFu, 0, 0};
        }
    }
    Graphics_RestoreOverlayState();
}

void IO_SaveState(IBuffer* buffer) {
    Buffer_Put(buffer, BUFFER_S32, kStateTag);
    // Every record up to the count is written, free ones included: 8 + 44 * count bytes, 5640 for
    // 128.
    Buffer_Put(buffer, BUFFER_S32, IO_VirtualButtonCount);
    for (int32_t i = 0; i < IO_VirtualButtonCount; ++i) {
        const VirtualButton& b = IO_VirtualButtons[i];
        Buffer_Put(buffer, BUFFER_S16, int16_t(b.flags));
        Buffer_Put(buffer, BUFFER_S16, b.id);
        for (int32_t field : {b.x, b.y, b.right, b.bottom, b.w, b.h, b.u, b.v, b.key, b.mouseButton})
            Buffer_Put(buffer, BUFFER_S32, field);
    }
}

// A saved count outside the table's size keeps at most 128 records; the others are read past
// so that what follows the block stays in step.
bool IO_LoadState(IBuffer* buffer) {
    IBufferReader r{buffer};
    if (r.Int() != kStateTag || !r.ok) return false;
    int32_t count = r.Count(kButtonBytes);
    if (!r.ok) return false;
    // A staging copy: a read that fails partway returns before the table changes.
    VirtualButton loaded[IO_VIRTUAL_BUTTON_COUNT];
    for (int32_t i = 0; i < count; ++i) {
        VirtualButton b;
        b.flags = uint16_t(Code_TruncToInt(r.Real(BUFFER_S16)));
        b.id = int16_t(Code_TruncToInt(r.Real(BUFFER_S16)));
        for (int32_t* field : {&b.x, &b.y, &b.right, &b.bottom, &b.w, &b.h, &b.u, &b.v, &b.key, &b.mouseButton})
            *field = r.Int();
        // Records past 128 are read to keep the reader in step, then dropped.
        if (i < IO_VIRTUAL_BUTTON_COUNT) loaded[i] = b;
    }
    if (!r.ok) return false;
    IO_VirtualButtonCount = count < IO_VIRTUAL_BUTTON_COUNT ? count : IO_VIRTUAL_BUTTON_COUNT;
    // Loaded records keep their saved ids; the rest become free with their own index. The touch
    // points and the previous mask are left as they were.
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) {
        if (i < IO_VirtualButtonCount) {
            IO_VirtualButtons[i] = loaded[i];
        } else {
            IO_VirtualButtons[i] = VirtualButton();
            IO_VirtualButtons[i].id = int16_t(i);
        }
    }
    return true;
}
