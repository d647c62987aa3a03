// The input recording: frames written once per step in the file's layout, read back in place
// of live input, and what a cut, corrupt or missing file gives.
#include "Test_Helpers.h"
#include "Files/IO/IO_Services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kFrame = IO_RECORD_FRAME_BYTES;
constexpr int kLeft = 0x25, kEscape = 0x1B;

// The recorded fields of two frame states agree, and device 0 stands where the window's
// mouse does.
void ExpectSameFrame(const InputState& a, const InputState& b, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(a.keyboardLastChar, b.keyboardLastChar);
    EXPECT_EQ(0, std::memcmp(a.keyboardString, b.keyboardString, sizeof a.keyboardString));
    EXPECT_EQ(a.keyboardLastKey, b.keyboardLastKey);
    EXPECT_EQ(a.keyboardKey, b.keyboardKey);
    EXPECT_EQ(0, std::memcmp(a.keyHeld, b.keyHeld, 256));
    EXPECT_EQ(0, std::memcmp(a.keyReleased, b.keyReleased, 256));
    EXPECT_EQ(0, std::memcmp(a.keyPressed, b.keyPressed, 256));
    EXPECT_EQ(0, std::memcmp(a.mouseLastButton, b.mouseLastButton, sizeof a.mouseLastButton));
    EXPECT_EQ(0, std::memcmp(a.mouseButton, b.mouseButton, sizeof a.mouseButton));
    EXPECT_EQ(0, std::memcmp(a.mouseHeld, b.mouseHeld, 15));
    EXPECT_EQ(0, std::memcmp(a.mouseReleased, b.mouseReleased, 15));
    EXPECT_EQ(0, std::memcmp(a.mousePressed, b.mousePressed, 15));
    EXPECT_EQ(0, std::memcmp(a.wheelUp, b.wheelUp, 5));
    EXPECT_EQ(0, std::memcmp(a.wheelDown, b.wheelDown, 5));
    EXPECT_EQ(a.mouseX, b.mouseX);
    EXPECT_EQ(a.mouseY, b.mouseY);
    EXPECT_EQ(IO_GetMouseX(0), b.mouseX);
    EXPECT_EQ(IO_GetMouseY(0), b.mouseY);
}

struct Recording : ::testing::Test {
    TestFolder folder{"io-record"};
    std::string file = (folder / "run.rec").string();

    void SetUp() override { Fresh(); }
    void TearDown() override {
        IO_SetRecording(false, false, nullptr);
        IO_Shutdown();
        Fresh();
    }
    static void Fresh() {
        IO_State = InputState{};
        IO_Pending = PendingInputState{};
    }
    static void Start(bool record, bool playback, const std::string& name) {
        Fresh();
        IO_SetRecording(record, playback, name.c_str());
        IO_Init();
    }
    // What the window sends between steps in the recorded run (step 0 only seeds the state).
    static void Live(int step) {
        switch (step) {
        case 1: IO_KeyDown('A', false), IO_Char('a'), IO_MouseMove(10, 20); break;
        case 2: IO_Char('b'), IO_MouseDown(1), IO_OnWheelUp(); break;
        case 3: IO_KeyUp('A'), IO_MouseUp(1), IO_MouseMove(-40, 300), IO_OnWheelDown(); break;
        case 4: IO_Char(0x410), IO_KeyDown(kLeft, false), IO_MouseDown(2); break;
        default: break;
        }
    }
    // Records five steps and keeps each frame as the step saw it.
    std::vector<InputState> Record() {
        Start(true, false, file);
        std::vector<InputState> frames;
        for (int step = 0; step < 5; ++step) {
            Live(step);
            IO_Update();
            frames.push_back(IO_State);
        }
        IO_Shutdown();
        return frames;
    }
};
} // namespace

TEST_F(Recording, OneFramePerStepInTheFileLayout) {
    std::vector<InputState> frames = Record();
    std::string bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), size_t(5 * kFrame));
    auto at = [&](int frame, int offset) { return uint8_t(bytes[size_t(frame * kFrame + offset)]); };
    // Step 1: 'a' typed (last character, then the text), A down and pressed, the mouse at (10, 20).
    EXPECT_EQ(at(1, 0), 'a');
    EXPECT_EQ(at(1, 2), 'a');
    EXPECT_EQ(at(1, 4), 0);
    EXPECT_EQ(U32(bytes, kFrame + 2052), uint32_t('A'));
    EXPECT_EQ(U32(bytes, kFrame + 2056), uint32_t('A'));
    EXPECT_EQ(at(1, 2060 + 'A'), 1);
    EXPECT_EQ(at(1, 2572 + 'A'), 1);
    EXPECT_EQ(U32(bytes, kFrame + 2931), 10u);
    EXPECT_EQ(U32(bytes, kFrame + 2935), 20u);
    // Step 2: the left button down and pressed, the wheel up; the text as the step saw it.
    EXPECT_EQ(at(2, 4), 'b');
    EXPECT_EQ(U32(bytes, 2 * kFrame + 2828), 1u);
    EXPECT_EQ(U32(bytes, 2 * kFrame + 2848), 1u);
    EXPECT_EQ(at(2, 2868), 1);
    EXPECT_EQ(at(2, 2898), 1);
    EXPECT_EQ(at(2, 2913), 1);
    // Step 3: A released, the left button released, the wheel down, the mouse left of the window.
    EXPECT_EQ(at(3, 2060 + 'A'), 0);
    EXPECT_EQ(at(3, 2316 + 'A'), 1);
    EXPECT_EQ(at(3, 2883), 1);
    EXPECT_EQ(at(3, 2918), 1);
    EXPECT_EQ(U32(bytes, 3 * kFrame + 2931), uint32_t(-40));
    // Step 4: a character outside ASCII, the right button.
    EXPECT_EQ(U32(bytes, 4 * kFrame) & 0xFFFF, 0x410u);
    EXPECT_EQ(at(4, 2869), 1);
    EXPECT_EQ(frames[4].keyHeld[kLeft], 1);
}

// Playing back gives each step the recorded frame whatever arrives live, the window's mouse
// position included; past the end the last frame stays, with nothing pressed or released.
TEST_F(Recording, PlaybackRepeatsTheStepsAndIgnoresLiveInput) {
    std::vector<InputState> frames = Record();
    Start(false, true, file);
    EXPECT_TRUE(IO_IsPlayingBack());
    EXPECT_FALSE(IO_IsRecording());
    for (int step = 0; step < 5; ++step) {
        IO_KeyDown(kEscape, false);
        IO_MouseMove(500, 500);
        IO_Update();
        ExpectSameFrame(IO_State, frames[step], step);
    }
    for (int step = 5; step < 7; ++step) {
        IO_Update();
        EXPECT_NE(IO_PlaybackFrame(), 0);
        EXPECT_TRUE(IO_KeyHeld(kLeft));
        EXPECT_FALSE(IO_KeyPressed(kLeft));
        EXPECT_TRUE(IO_MouseButtonDown(2, 0));
        EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
        EXPECT_FALSE(IO_KeyHeld(kEscape));
        EXPECT_STREQ(IO_GetKeyboardString(), "ab\xd0\x90");
        EXPECT_EQ(IO_GetMouseX(0), -40);
    }
    // Nothing was written to the file played back.
    EXPECT_EQ(ReadBytes(file).size(), size_t(5 * kFrame));
}

// A last frame cut inside the held keys fills the fields before the cut and the bytes of the
// held keys it has; the rest keeps the frame before.
TEST_F(Recording, ACutFrameFillsWhatItsBytesReach) {
    std::vector<InputState> frames = Record();
    std::string bytes = ReadBytes(file);
    WriteBytes(file, bytes.substr(0, size_t(4 * kFrame + 2060 + kLeft + 1)));
    Start(false, true, file);
    for (int step = 0; step < 4; ++step) IO_Update();
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ab\xd0\x90");
    EXPECT_EQ(IO_GetLastKey(), kLeft);
    EXPECT_TRUE(IO_KeyHeld(kLeft));
    EXPECT_FALSE(IO_KeyPressed(kLeft)); // after the cut
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    EXPECT_EQ(IO_GetMouseX(0), frames[3].mouseX);
    EXPECT_EQ(IO_GetMouseY(0), frames[3].mouseY);
    EXPECT_NE(IO_PlaybackFrame(), 0);
}

// A frame made by hand whose text has no terminating zero reads as its first 1024 units.
TEST_F(Recording, TextWithoutItsZeroEndsInsideTheFrame) {
    std::string bytes(size_t(kFrame), '\0');
    for (int i = 0; i < IO_KEYBOARD_STRING_UNITS; ++i) bytes[size_t(2 + 2 * i)] = 'x';
    WriteBytes(file, bytes);
    Start(false, true, file);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'x'));
}

// A file that does not open: a playback gets no input at all, a recording writes nothing.
TEST_F(Recording, AFileThatDoesNotOpen) {
    std::string missing = (folder / "missing.rec").string();
    Start(false, true, missing);
    IO_Update();
    IO_KeyDown('A', false);
    IO_MouseDown(1);
    IO_Update();
    EXPECT_FALSE(IO_KeyHeld('A'));
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_PlaybackFrame(), 0);

    std::string unwritable = (folder / "no-such-folder" / "run.rec").string();
    Start(true, false, unwritable);
    IO_Update();
    IO_KeyDown('A', false);
    IO_Update();
    EXPECT_TRUE(IO_KeyHeld('A'));
    EXPECT_EQ(IO_RecordFrame(), 0);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    // Neither switch, or a switch without a name: nothing is opened.
    IO_SetRecording(true, false, "");
    EXPECT_FALSE(IO_OpenRecording());
}

// Both switches: the file is played back and not written, whichever came first.
TEST_F(Recording, PlaybackWinsOverRecording) {
    Record();
    std::string before = ReadBytes(file);
    Start(true, true, file);
    EXPECT_FALSE(IO_IsRecording());
    for (int step = 0; step < 8; ++step) IO_Update();
    EXPECT_TRUE(IO_KeyHeld(kLeft));
    EXPECT_EQ(ReadBytes(file), before);
}
