// The options file as the tests read and write it: where it is, its keys as "section/key" ->
// value, and the text the game writes.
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

// Writes bytes as the options file of a game whose folder is this (its folders made).
inline void WriteOptionsFile(const std::filesystem::path& folder, const std::string& bytes) {
    std::filesystem::create_directories(OptionsFile(folder).parent_path());
    std::ofstream(OptionsFile(folder), std::ios::binary) << bytes;
}

// The options file as the game writes it: its twenty keys in its order, in three sections, each
// line ended by CR LF; the texts of changed ("section/key" -> text) in place of the defaults.
inline std::string GameOptionsText(const Ini& changed = {}) {
    static const char* const keys[][3] = {
        {"controls", "up", "87"},        {"controls", "down", "83"},          {"controls", "right", "68"},
        {"controls", "left", "65"},      {"controls", "use", "69"},           {"controls", "play", "13"},
        {"controls", "up_label", "W"},   {"controls", "down_label", "S"},     {"controls", "right_label", "D"},
        {"controls", "left_label", "A"}, {"controls", "use_label", "E"},      {"controls", "play_label", "Enter"},
        {"game", "open", "1"},           {"game", "laser", "0"},              {"game", "hc", "0"},
        {"settings", "sounds", "0.80"},  {"settings", "music", "0.80"},       {"settings", "blood", "50"},
        {"settings", "particles", "500"}, {"settings", "fullscreen", "0"}};
    std::string text, section;
    for (const auto& k : keys) {
        if (section != k[0]) text += "[" + (section = k[0]) + "]\r\n";
        auto it = changed.find(section + "/" + k[1]);
        text += std::string(k[1]) + "=" + (it == changed.end() ? std::string(k[2]) : it->second) + "\r\n";
    }
    return text;
}
