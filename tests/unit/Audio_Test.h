// What the audio tests share: the sound test game loaded into the engine on OpenAL Soft's
// loopback device (16-bit stereo at 44100 Hz, mixed only when a test renders), streaming
// threads pumped by hand, and level measurements of what was rendered.
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Sound/Audio_Device.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Linux/DrellwickM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiotest {
namespace fs = std::filesystem;
inline const fs::path kGames = WARPLINE_TEST_GAMES;

// Sample indices of audio.kxr.
enum {
    kTone = 0, kBlip = 1, kMono = 2, kStereo = 3, kEmpty = 4, kMusic = 5, kLost = 6,
    kShort = 7, kSilent = 8, kSix = 9, kLong = 10
};

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Interleaved stereo frames.
struct Rendered {
    std::vector<int16_t> s;
    size_t Frames() const { return s.size() / 2; }
    // Root mean square of both channels over frames [from, to), as a fraction of full scale.
    double Rms(size_t from = 0, size_t to = SIZE_MAX) const {
        to = std::min(to, Frames());
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += double(s[2 * i]) * s[2 * i] + double(s[2 * i + 1]) * s[2 * i + 1];
        return to > from ? std::sqrt(sum / double(2 * (to - from))) / 32768.0 : 0.0;
    }
    // The longest run of frames whose samples are both within quiet of 0, from frame from.
    size_t LongestQuiet(size_t from, int quiet) const {
        size_t best = 0, run = 0;
        for (size_t i = from; i < Frames(); ++i) {
            bool q = std::abs(s[2 * i]) <= quiet && std::abs(s[2 * i + 1]) <= quiet;
            run = q ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
};

inline Rendered Render(int32_t frames) {
    Rendered r;
    r.s.assign(size_t(frames) * 2, 0);
    EXPECT_TRUE(AudioDevice_Render(r.s.data(), frames));
    return r;
}

// The engine on the loopback device with audio.kxr loaded and prepared.
struct AudioFixture : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("warpline-audio-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ParseCommandLine("");
        Code_Error_ResetState();
        Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
        Code_Function_Add("show_debug_message", nullptr, 1);
        AudioDevice_UseLoopback(true);
        OggAudio_SetManual(true);
        g_Audio.nextVoiceId = kFirstVoiceId;
    }
    // Set before Start: the default device is opened ahead, at the point of the start where
    // start-up opens it.
    bool openAhead = false;

    // Loads the game, starts the sound systems and prepares the sounds, as start-up does.
    bool Start(const fs::path& game = kGames / "audio.kxr", const char* commandLine = "") {
        ParseCommandLine(commandLine); // sets the log files from the switches
        Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
        Runner_SetGamePath(game.c_str());
        RunnerLoadGame();
        // The header starts the gamepad layer, whose start may fork this process (to launch a
        // session bus); the thread that opens the device ahead must not exist yet: a child forked
        // while that thread holds an allocator lock waits for it forever, and so does this process.
        ProcessHeaderChunks();
        if (openAhead) Sound_OpenDeviceAhead();
        if (!LoadGameData()) return false;
        Sound_InitSystem();
        Sound_Prepare();
        Audio_Prepare();
        return true;
    }
    void TearDown() override {
        Sound_End();
        Sound_FreeAll();
        Runner_FreeGameData();
        Code_Function_Free();
        Runner_SetGamePath(nullptr);
        ParseCommandLine("");
        AudioDevice_UseLoopback(false);
        OggAudio_SetManual(false);
        OggAudio_AfterSnapshot = nullptr;
        fs::remove_all(dir);
    }
    std::string Trace() { return ReadText(dir / "trace.txt"); }
    // One frame: the tick, a pass of every streaming thread, and 16 ms of mixing.
    Rendered Frame(int32_t frames = 706) {
        Sound_Tick();
        OggAudio_Pump();
        return Render(frames);
    }
};
} // namespace audiotest
