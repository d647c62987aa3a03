// IniFuzz: outside text through the INI reader, as the fuzz target and the corpus replay run
// it: parsed, looked up (the streaming reader, fed the text in two pieces, giving the same
// values), changed, written, and the written text parsed again.
#pragma once
#include "Files/Base/IniFile.h"
#include "Files/Base/IniScan.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

inline void Fuzz_IniParse(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    text = text.substr(0, text.find('\0'));
    IniFile ini;
    ini.OpenFromString(text.c_str());
    ini.ReadInt("level", "level_data", 0);
    ini.ReadString("a", "k", "");
    const IniScan::Wanted wanted[] = {{"a", "k"}, {"level", "level_data"}, {"a", ""}, {"", "k"}};
    IniScan scan(wanted, std::size(wanted), text.size());
    scan.Feed(text.data(), text.size() / 2);
    scan.Feed(text.data() + text.size() / 2, text.size() - text.size() / 2);
    scan.End();
    for (size_t i = 0; i < std::size(wanted); ++i) {
        const char* whole = ini.ReadString(wanted[i].section, wanted[i].key, nullptr);
        const char* streamed = scan.Value(i);
        if ((whole == nullptr) != (streamed == nullptr) || (whole && std::strcmp(whole, streamed) != 0)) __builtin_trap();
    }
    ini.WriteString("a", "k", text.c_str());
    ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    ini.DeleteKey("level", "level_data");
    char* written = ini.Flush();
    IniFile again;
    again.OpenFromString(written);
    again.DeleteSection("a");
    MemoryManager_Free(again.Flush());
    MemoryManager_Free(written);
}
