// DSFuzz: outside text through json_decode and through every _read text form, as the fuzz
// targets and the corpus replay run it. Everything made is destroyed again.
#pragma once
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Grid.h"
#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_Map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text up to its first zero byte, as a script string would hold it.
inline std::string Fuzz_Text(const uint8_t* data, size_t size) {
    std::string s((const char*)data, size);
    return s.substr(0, s.find('\0'));
}

// json_decode of the text; the map it makes is printed again and freed with its tree.
inline void Fuzz_JsonDecode(const uint8_t* data, size_t size) {
    std::string text = Fuzz_Text(data, size);
    int32_t id = Json_DecodeText(text.c_str());
    if (id >= 0) {
        Json_EncodeMap(DS_Maps.Get(id));
        DS_MapDestroyId(id);
    }
    DS_FreeAll();
}

// The text read into a structure of every kind (each already holding something), written
// back, and read once more from what was written.
template <class T> void Fuzz_ReadOne(T* s, const char* text) {
    s->Read(text);
    char* again = s->Write();
    s->Read(again);
    MemoryManager_Free(again);
    delete s;
}

// The map read as the other kinds are, with every second pair's key deleted before it is written
// back: removals from its index, and the next pair of a key read twice taking the first's place.
inline void Fuzz_ReadMap(CDS_Map* map, const char* text) {
    map->Read(text);
    std::vector<ScriptValue> keys;
    bool second = false;
    for (DS_MapNode* n = map->First(); n; n = map->Next(n), second = !second) {
        if (!second) continue;
        keys.emplace_back();
        DS_Copy(&keys.back(), &n->pair.key);
    }
    for (ScriptValue& k : keys) {
        map->Delete(&k);
        DS_Release(&k);
    }
    char* again = map->Write();
    map->Read(again);
    MemoryManager_Free(again);
    delete map;
}

inline void Fuzz_ReadTextForms(const uint8_t* data, size_t size) {
    std::string text = Fuzz_Text(data, size);
    ScriptValue one{};
    one.real = 1;
    auto* stack = new CDS_Stack();
    stack->Push(&one);
    Fuzz_ReadOne(stack, text.c_str());
    auto* queue = new CDS_Queue();
    queue->Enqueue(&one);
    Fuzz_ReadOne(queue, text.c_str());
    auto* list = new CDS_List();
    list->Add(&one);
    Fuzz_ReadOne(list, text.c_str());
    auto* priority = new CDS_Priority();
    priority->Add(&one, &one);
    Fuzz_ReadOne(priority, text.c_str());
    Fuzz_ReadOne(new CDS_Grid(2, 2), text.c_str());
    auto* map = new CDS_Map(8);
    map->Add(&one, &one);
    Fuzz_ReadMap(map, text.c_str());
}
