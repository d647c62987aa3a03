// IniFuzz: outside text through the INI reader, as the fuzz target and the corpus replay run
// it: parsed, looked up, changed, written, and the written text parsed again.
#pragma once
#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline void Fuzz_IniParse(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    text = text.substr(0, text.find('\0'));
    IniFile ini;
    ini.OpenFromString(text.c_str());
    ini.ReadInt("level", "level_data", 0);
    ini.ReadString("a", "k", "");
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
