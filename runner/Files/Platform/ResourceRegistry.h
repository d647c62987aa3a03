// ResourceRegistry: the table of one kind of resource by index (paths, scripts, time lines,
// and every further kind: sprites, backgrounds, fonts, sounds ...), each slot holding the
// resource and its name. A null slot is free; indices never move, so deleting one resource
// keeps every other one's index.
//
// A new kind declares its registry in its _Main.cpp and answers its area's calls from it:
//
//     ResourceRegistry<CFont> g_fonts;                        // `delete` destroys a font
//     ResourceRegistry<CScript, CScript::Delete> g_scripts;   // or the kind's own destroyer
//
//     int32_t Font_Count() { return g_fonts.Count(); }
//     bool Font_Exists(int32_t index) { return g_fonts.Exists(index); }
//     CFont* Font_Data(int32_t index) { return g_fonts.Data(index); }
//     const char* Font_Name(int32_t index) { return g_fonts.Name(index); }
//     int32_t Font_Find(const char* name) { return g_fonts.Find(name); }
//
// The chunk reader sizes it with Grow(count) and fills each entry with Set(i, font, name); a
// resource made at run time goes to the end with Add; Clear empties it before a resource
// file is read and at exit. There is no destructor: a registry is a global and its area
// clears it, so nothing runs after the memory manager's end.
#pragma once
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstring>

template <class T> void ResourceRegistry_Delete(T* resource) {
    delete resource;
}

template <class T, void (*Destroy)(T*) = ResourceRegistry_Delete<T>> class ResourceRegistry {
  public:
    constexpr ResourceRegistry() = default;
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    // Slots, used and free.
    int32_t Count() const { return m_count; }
    bool Exists(int32_t index) const { return index >= 0 && index < m_count && m_data[index]; }
    // Null for a free slot or outside the registry.
    T* Data(int32_t index) const { return Exists(index) ? m_data[index] : nullptr; }
    // Borrowed; "<undefined>" for a free slot, outside the registry or a slot without a name.
    const char* Name(int32_t index) const {
        return Exists(index) && m_names[index] ? m_names[index] : "<undefined>";
    }
    // The first used index of that name (compared with case), -1 when none or for null.
    int32_t Find(const char* name) const {
        if (!name) return -1;
        for (int32_t i = 0; i < m_count; ++i)
            if (m_data[i] && m_names[i] && std::strcmp(m_names[i], name) == 0) return i;
        return -1;
    }

    // At least count slots; the new ones are free. A smaller count does nothing.
    void Grow(int32_t count) {
        if (count <= m_count) return;
        m_data = (T**)MM_REALLOC(m_data, MemoryManager_ArraySize(size_t(count), sizeof(T*)));
        m_names = (char**)MM_REALLOC(m_names, MemoryManager_ArraySize(size_t(count), sizeof(char*)));
        for (int32_t i = m_count; i < count; ++i) {
            m_data[i] = nullptr;
            m_names[i] = nullptr;
        }
        m_count = count;
    }
    // Slot index (inside the registry) takes resource and a copy of name (null: no name),
    // destroying what it held.
    void Set(int32_t index, T* resource, const char* name) {
        Empty(index);
        m_data[index] = resource;
        m_names[index] = name ? MM_STRDUP(name) : nullptr;
    }
    // A new slot at the end holding resource; its index.
    int32_t Add(T* resource, const char* name) {
        int32_t index = m_count;
        Grow(index + 1);
        Set(index, resource, name);
        return index;
    }
    // Slot index (inside the registry) takes resource in place of what it held; the name stays.
    void Replace(int32_t index, T* resource) {
        T* old = m_data[index];
        m_data[index] = resource;
        if (old) Destroy(old);
    }
    // Destroys the resource and frees its slot; false when index names none.
    bool Delete(int32_t index) {
        if (!Exists(index)) return false;
        Empty(index);
        return true;
    }
    // Destroys every resource; no slots remain.
    void Clear() {
        for (int32_t i = 0; i < m_count; ++i)
            Empty(i);
        MemoryManager_Free(m_data);
        MemoryManager_Free(m_names);
        m_data = nullptr;
        m_names = nullptr;
        m_count = 0;
    }

  private:
    void Empty(int32_t index) {
        T* resource = m_data[index];
        m_data[index] = nullptr;
        if (resource) Destroy(resource);
        MemoryManager_Free(m_names[index]);
        m_names[index] = nullptr;
    }

    T** m_data = nullptr;
    char** m_names = nullptr;
    int32_t m_count = 0;
};
