// Variable_List: CVariableList, a small hash list of user variables by id (the globals, and
// the variables of an instance that has no slot array), with its save form and its dump.
//
// Nodes live in 64 buckets (id modulo 64) and on one chain of all nodes; a new node goes to
// the front of both. Walks (copy, save, dump) run bucket 0 to 63, each from its front node,
// so the variable added last to a bucket comes first. The first few nodes made since the
// list was last cleared lie in the list itself, so that a small list (an instance's few
// variables) is found without following a bucket; later ones come from one free list shared
// by every list, taken from it before new ones are made.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

class IBuffer;
struct tagIConsole;

// The value and the id first: a lookup by id and the read of a real touch only them.
struct VariableNode {
    ScriptValue value;
    int32_t id;
    VariableNode* bucketNext;
    VariableNode* chainNext; // also the link of the free list
};

class CVariableList {
  public:
    static constexpr int32_t kBuckets = 64;
    static int32_t BucketOf(int32_t id) { return int32_t(uint32_t(id) & (kBuckets - 1)); }

    static void* operator new(size_t size);
    static void operator delete(void* p);

    CVariableList() = default;
    ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // Releases every value and moves every node onto the free list.
    void Clear();
    // Copies element index of the variable into out (which should be empty). An absent
    // variable follows the options record: with "uninitialised variables are errors" out is
    // the real 12345678.9 and the result false, otherwise the real 0 and true. An element
    // that does not exist gives false (ArrayErrorInfo says which).
    bool Get(int32_t id, int32_t index, ScriptValue* out);
    // What Get gives for an absent variable.
    static bool GetAbsent(ScriptValue* out);
    // Stores a copy of in as element index (-1: the whole value), making the variable.
    void Set(int32_t id, int32_t index, const ScriptValue* in);
    // The node of id, made with the real 0 when absent.
    VariableNode* FindOrAdd(int32_t id) {
        VariableNode* n = Find(id);
        return n ? n : NewNode(id);
    }
    // The node of id, null when absent. Inline: the interpreter looks up every local by it.
    VariableNode* Find(int32_t id) const {
        if (m_count == m_inlineUsed) { // every node in the list itself: the newest comes last
            for (int32_t i = m_inlineUsed - 1; i >= 0; --i)
                if (m_inline[i].id == id) return const_cast<VariableNode*>(&m_inline[i]);
            return nullptr;
        }
        for (VariableNode* n = m_buckets[BucketOf(id)]; n; n = n->bucketNext)
            if (n->id == id) return n;
        return nullptr;
    }
    // Find, trying first the list's own node at place `hint` (a place an earlier Find gave
    // there), and setting hint to the place of the node it gives (-1: none of the list's own).
    VariableNode* FindNear(int32_t id, int32_t* hint) const {
        int32_t at = *hint;
        if (uint32_t(at) < uint32_t(m_inlineUsed) && m_inline[at].id == id && !m_repeats)
            return const_cast<VariableNode*>(&m_inline[at]);
        VariableNode* n = Find(id);
        *hint = n && IsInline(n) ? int32_t(n - m_inline) : -1;
        return n;
    }
    // This list becomes a copy of source (each bucket's order reversed by the copy).
    void CopyFrom(const CVariableList* source);
    // s32 count, then per node its name and its value.
    void Write(IBuffer* buffer) const;
    // Clears the list and reads the form Write gives; a name that no longer exists is
    // skipped with a trace line. A count the buffer cannot hold, or a buffer that ends inside
    // the list, gives false (the list keeps what was read before).
    bool Read(IBuffer* buffer);
    // "name(id) = value" per node, on console.
    void Dump(tagIConsole* console) const;

    int32_t Count() const { return m_count; }
    // The all-nodes chain, newest first.
    VariableNode* Chain() const { return m_chain; }

  private:
    static constexpr int32_t kInlineNodes = 4;
    VariableNode* NewNode(int32_t id);
    bool IsInline(const VariableNode* n) const { return n >= m_inline && n < m_inline + kInlineNodes; }
    // Every node in bucket order (the buckets' order, each bucket newest first), the order of
    // the saved and copied forms, whether or not the buckets were made.
    template <class F> void ForEachInBucketOrder(F f) const;

    // A small list's lookup reads the counts and its first two nodes' values and ids: they lie
    // within 84 bytes of the list's start, which is placed on 32 bytes (operator new), so they
    // take at most two cache lines, the two the instance walks ask for ahead.
    int32_t m_count = 0;
    int16_t m_inlineUsed = 0; // m_inline's nodes in use, from the first
    bool m_repeats = false;   // an id has two nodes (a save read as it was written): Find's pick stands
    VariableNode m_inline[kInlineNodes] = {};
    VariableNode* m_chain = nullptr;
    // The bucket heads, made with the first node beyond the list's own (a list whose nodes
    // are all its own is searched through them alone); null before that.
    VariableNode** m_buckets = nullptr;
};

// A value as the variable dump writes it: reals "%d" when whole, else "%f"; strings quoted;
// arrays "{ { a ,b },  } " with at most 30 rows of 30 elements.
void Variable_PrintValue(tagIConsole* console, const ScriptValue* value);
