// The options file as the tests read it: where it is, and its keys as "section/key" -> value.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using Ini = std::map<std::string, std::string>;

inline Ini ReadIni(const std::filesystem::path& path) {
    Ini ini;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            auto trim = [](std::string s) {
                s.erase(0, s.find_first_not_of(" \t"));
                s.erase(s.find_last_not_of(" \t") + 1);
                return s;
            };
            ini[section + "/" + trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
        }
    }
    return ini;
}

// "options.ini" in the save folder of a game whose folder is this.
inline std::filesystem::path OptionsFile(const std::filesystem::path& folder) {
    return folder / "data" / "Warpline" / "options.ini";
}
