// IO_Platform: the platform layer's own state and tables: the language codes, the priority
// table, the pause event and the GUI size.
#include "Files/Code/Code_Console.h"
#include "Files/Debug/InputQuery.h"
#include "Files/IO/IO_Achievement.h"
#include "Files/IO/IO_Services.h"

#include <cstring>
#include <string>

int32_t Platform_GuiWidth = -1, Platform_GuiHeight = -1;

namespace {
bool g_pauseRaised = false;
bool g_paused = false;

// The codes the language query can give, one per primary language.
const char* const kLanguages[] = {
    "ar",  "bg",  "ca", "zh",  "cs",  "da",  "de",  "el",  "en",  "es",  "fi", "fr",  "he",  "hu",  "is",
    "it",  "ja",  "ko", "nl",  "no",  "pl",  "pt",  "rm",  "ro",  "ru",  "hr", "sk",  "sq",  "sv",  "th",
    "tr",  "ur",  "id", "uk",  "be",  "sl",  "et",  "lv",  "lt",  "tg",  "vi", "hy",  "az",  "eu",  "dsb",
    "mk",  "tn",  "xh", "zu",  "af",  "ka",  "fo",  "hi",  "mt",  "smn", "ga", "ms",  "kk",  "ky",  "sw",
    "tk",  "uz",  "tt", "bn",  "pa",  "gu",  "or",  "ta",  "te",  "kn",  "ml", "as",  "mr",  "sa",  "mn",
    "bo",  "cy",  "kh", "lo",  "gl",  "kok", "syr", "si",  "chr", "iu",  "am", "tzm", "ne",  "fy",  "ps",
    "fil", "dv",  "ff", "ha",  "yo",  "quz", "nso", "ba",  "lb",  "kl",  "ig", "ti",  "haw", "ii",  "arn",
    "moh", "br",  "ug", "mi",  "oc",  "co",  "gsw", "sah", "qut", "rw",  "wo", "prs", "ku",
};
// Locale languages that share a primary language with a code of the table.
const struct {
    const char* name;
    const char* code;
} kAliases[] = {{"nb", "no"}, {"nn", "no"}, {"hsb", "dsb"}, {"sr", "hr"}, {"bs", "hr"}, {"km", "kh"}};
} // namespace

const char* Platform_LanguageCode(const char* locale) {
    if (!locale) return "--";
    std::string language(locale, std::strcspn(locale, "_.@"));
    for (const auto& a : kAliases)
        if (language == a.name) return a.code;
    for (const char* code : kLanguages)
        if (language == code) return code;
    return "--";
}

int32_t Platform_NiceForPriority(int32_t priority) {
    switch (priority) {
    case -3: return 19;
    case -2: return 10;
    case -1: return 5;
    case 1: return -5;
    case 2: return -10;
    case 3: return -15; // the highest normal priority: never a real-time class
    default: return 0;
    }
}

int32_t Platform_PauseEvents = 0;
void Platform_RaisePauseEvent() {
    TraceConsole->Output("OS has raised a pause event\n");
    g_pauseRaised = true;
    ++Platform_PauseEvents;
}

void Platform_UpdatePauseEvent() {
    if (g_pauseRaised) {
        TraceConsole->Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pauseRaised = false;
    } else if (g_paused) {
        TraceConsole->Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

bool Platform_IsPaused() { return g_paused; }

// The platform layer has no work of its own each step here.
void Platform_FrameHook() {
    Achievement_Step();
    Platform_UpdatePauseEvent();
}

// The cache file is left matching the queue; the dialog requests still waiting go with the
// platform layer.
void Platform_Shutdown() {
    Achievement_WriteCache();
    InputQuery_FreeAll();
}
