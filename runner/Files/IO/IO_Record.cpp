// IO_Record: writing the frame input state to a file once per step, and reading it back in
// place of the live keyboard and mouse.
#include "Files/IO/IO_Record.h"
#include "Files/Code/Code_Console.h"
#include "Files/IO/IO_Main.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <string>

// The fields go to the file as they lie in memory.
static_assert(std::endian::native == std::endian::little, "recordings are little-endian");

namespace {
bool g_record = false;
bool g_playback = false;
std::string g_file;
FILE* g_handle = nullptr;

struct Field {
    void* at;
    size_t size;
};

// The recorded fields of the frame state, in file order, each one write or read.
constexpr int kFields = 17;
void Fields(InputState& s, Field (&f)[kFields]) {
    f[0] = {&s.keyboardLastChar, sizeof s.keyboardLastChar};
    f[1] = {s.keyboardString, sizeof s.keyboardString};
    f[2] = {&s.keyboardLastKey, sizeof s.keyboardLastKey};
    f[3] = {&s.keyboardKey, sizeof s.keyboardKey};
    f[4] = {s.keyHeld, sizeof s.keyHeld};
    f[5] = {s.keyReleased, sizeof s.keyReleased};
    f[6] = {s.keyPressed, sizeof s.keyPressed};
    f[7] = {s.mouseLastButton, sizeof s.mouseLastButton};
    f[8] = {s.mouseButton, sizeof s.mouseButton};
    f[9] = {s.mouseHeld, sizeof s.mouseHeld};
    f[10] = {s.mouseReleased, sizeof s.mouseReleased};
    f[11] = {s.mousePressed, sizeof s.mousePressed};
    f[12] = {s.wheelUp, sizeof s.wheelUp};
    f[13] = {s.wheelDown, sizeof s.wheelDown};
    f[14] = {&s.cursorScreenX, sizeof s.cursorScreenX + sizeof s.cursorScreenY};
    f[15] = {&s.mouseX, sizeof s.mouseX};
    f[16] = {&s.mouseY, sizeof s.mouseY};
}
static_assert(offsetof(InputState, cursorScreenY) == offsetof(InputState, cursorScreenX) + sizeof(int32_t),
              "the cursor's screen position is one field of the file");
} // namespace

void IO_SetRecording(bool record, bool playback, const char* file) {
    g_record = record && !playback;
    g_playback = playback;
    g_file = file ? file : "";
}

bool IO_OpenRecording() {
    IO_CloseRecording();
    if ((!g_record && !g_playback) || g_file.empty()) return false;
    g_handle = std::fopen(g_file.c_str(), g_playback ? "rb" : "w+b");
    if (!g_handle) {
        TraceConsole->Output("Cannot open the input %s file %s\n", g_playback ? "playback" : "recording",
                             g_file.c_str());
        return false;
    }
    std::setvbuf(g_handle, nullptr, _IONBF, 0);
    return true;
}

void IO_CloseRecording() {
    if (g_handle) std::fclose(g_handle);
    g_handle = nullptr;
}

bool IO_IsRecording() { return g_record; }
bool IO_IsPlayingBack() { return g_playback; }

int32_t IO_RecordFrame() {
    if (!g_handle) return 0;
    Field fields[kFields];
    Fields(IO_State, fields);
    for (const Field& f : fields)
        std::fwrite(f.at, 1, f.size, g_handle);
    return std::fflush(g_handle);
}

int32_t IO_PlaybackFrame() {
    if (!g_handle) return 0;
    if (int32_t end = std::feof(g_handle)) return end;
    InputState& s = IO_State;
    Field fields[kFields];
    Fields(s, fields);
    for (const Field& f : fields)
        std::fread(f.at, 1, f.size, g_handle);
    // A file made by hand may hold no terminating zero; the text ends inside the buffer.
    s.keyboardString[IO_KEYBOARD_STRING_UNITS - 1] = 0;
    // A live step gives device 0 the window's position; so does a played-back one, so that
    // mouse_x and the mouse events land where they did in the recorded run.
    s.deviceMouseX[0] = s.mouseX;
    s.deviceMouseY[0] = s.mouseY;
    return std::feof(g_handle);
}
