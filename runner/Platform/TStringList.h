// TStringList: the lines of a text split for drawing. Every line points into one UTF-16
// buffer that the list owns; the splitter ends each line with a 0 unit inside that buffer.
#pragma once
#include <cstdint>

struct TStringListNode {
    TStringListNode* next;
    char16_t* text; // the line's first unit, inside the list's buffer
};

struct TStringList {
    TStringListNode* head = nullptr;
    TStringListNode* tail = nullptr;
    int32_t count = 0;
    char16_t* buffer = nullptr; // memory-manager block

    constexpr TStringList() = default;
    ~TStringList() { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    // The list takes the block as its buffer, freeing the one it held.
    void SetBuffer(char16_t* block);
    // Appends a line (a position inside the buffer).
    void Add(char16_t* line);
    // The line at index i, null outside 0 to count - 1.
    const char16_t* Get(int32_t i) const;
    // Frees the nodes and the buffer; count 0.
    void Clear();
};
