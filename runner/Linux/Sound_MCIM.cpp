// Sound_MCIM: the media-control commands of the older sound system and the CD drive, carried
// out by the host's interpreter.
#include "Files/Sound/Sound_Services.h"
#include "Linux/DrellwickM.h"
#include "mci/Mci.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
void CopyCut(const std::string& text, char* out, int32_t size) {
    if (!out || size <= 0) return;
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}
} // namespace

int32_t Sound_MciSend(const char* command, char* answer, int32_t answerSize) {
    std::string text;
    int32_t result = host::mci::SendString(command ? command : "", &text);
    CopyCut(text, answer, answerSize);
    return result;
}

void Sound_MciErrorText(int32_t code, char* text, int32_t size) {
    CopyCut(host::mci::ErrorString(code), text, size);
}

void Sound_MciCloseAll() {
    host::mci::CloseAll();
}

const char* Sound_GameDirectory() {
    return GetGameDirectory();
}
