// Variable_List: user variables by id in a hash list, with the shared free list of nodes.
#include "Files/Variable/Variable_List.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Serialise.h"
#include "Files/Option/Option_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {
// Nodes released by every list, linked through chainNext; never given back to the system.
VariableNode* g_freeNodes = nullptr;
} // namespace

// On 32 bytes: the block then costs the system heap the same chunk as one on 16 (the list
// is 216 bytes), and its first nodes never reach a third cache line.
void* CVariableList::operator new(size_t size) {
    static_assert(sizeof(VariableNode) == 48 && sizeof(CVariableList) == 216);
    return MM_ALLOC_ALIGNED(size, 32, true);
}
void CVariableList::operator delete(void* p) {
    MemoryManager_Free(p);
}

CVariableList::~CVariableList() {
    Clear();
    MemoryManager_Free(m_buckets);
}

template <class F> void CVariableList::ForEachInBucketOrder(F f) const {
    if (m_buckets) {
        for (int32_t b = 0; b < kBuckets; ++b)
            for (const VariableNode* n = m_buckets[b]; n; n = n->bucketNext)
                f(n);
        return;
    }
    // Only the list's own nodes: the buckets they would stand in, each newest first.
    for (int32_t b = 0; b < kBuckets; ++b)
        for (int32_t i = m_inlineUsed - 1; i >= 0; --i)
            if (BucketOf(m_inline[i].id) == b) f(&m_inline[i]);
}

void CVariableList::Clear() {
    VariableNode* n = m_chain;
    while (n) {
        VariableNode* next = n->chainNext;
        Code_FreeValue(&n->value);
        n->value = ScriptValue{};
        n->bucketNext = nullptr;
        if (IsInline(n)) {
            n->chainNext = nullptr;
        } else {
            n->chainNext = g_freeNodes;
            g_freeNodes = n;
        }
        n = next;
    }
    m_inlineUsed = 0;
    if (m_buckets)
        for (int32_t b = 0; b < kBuckets; ++b)
            m_buckets[b] = nullptr;
    m_chain = nullptr;
    m_count = 0;
    m_repeats = false;
}

VariableNode* CVariableList::NewNode(int32_t id) {
    VariableNode* n;
    if (m_inlineUsed < kInlineNodes) {
        n = &m_inline[m_inlineUsed++];
    } else {
        if (!m_buckets) {
            // The first node of its own: the list's own nodes go into the buckets as they
            // would have gone in one by one, oldest first.
            m_buckets = (VariableNode**)MM_ALLOC(kBuckets * sizeof(VariableNode*), true);
            for (int32_t i = 0; i < m_inlineUsed; ++i) {
                VariableNode*& head = m_buckets[BucketOf(m_inline[i].id)];
                m_inline[i].bucketNext = head;
                head = &m_inline[i];
            }
        }
        if ((n = g_freeNodes))
            g_freeNodes = n->chainNext;
        else
            n = (VariableNode*)MM_ALLOC(sizeof(VariableNode), true);
    }
    n->value = ScriptValue{};
    n->id = id;
    if (m_buckets) {
        VariableNode*& bucket = m_buckets[BucketOf(id)];
        n->bucketNext = bucket;
        bucket = n;
    } else {
        n->bucketNext = nullptr;
    }
    n->chainNext = m_chain;
    m_chain = n;
    ++m_count;
    return n;
}

bool CVariableList::Get(int32_t id, int32_t index, ScriptValue* out) {
    ArrayErrorInfo.set = false;
    if (VariableNode* n = Find(id)) {
        // A whole real read into a real: the copy is the fields.
        if (index == -1 && Value_Kind(&n->value) == VALUE_REAL && Value_Kind(out) == VALUE_REAL && out != &n->value) {
            *out = n->value;
            return true;
        }
        return Code_GetArrayElement(out, &n->value, index);
    }
    return GetAbsent(out);
}

bool CVariableList::GetAbsent(ScriptValue* out) {
    ArrayErrorInfo.set = false;
    bool errors = Options.uninitialisedVariablesAreErrors;
    Code_SetReal(out, errors ? 12345678.9 : 0.0);
    return !errors;
}

void CVariableList::Set(int32_t id, int32_t index, const ScriptValue* in) {
    ArrayErrorInfo.set = false;
    ScriptValue* value = &FindOrAdd(id)->value;
    // A whole real over a real: nothing to release or copy but the fields.
    if (index == -1 && Value_Kind(value) == VALUE_REAL && Value_Kind(in) == VALUE_REAL) {
        *value = *in;
        return;
    }
    Code_SetArrayElement(value, in, index);
}

void CVariableList::CopyFrom(const CVariableList* source) {
    Clear();
    if (!source) return;
    m_repeats = source->m_repeats;
    source->ForEachInBucketOrder([this](const VariableNode* s) { Code_CopyValue(&NewNode(s->id)->value, &s->value); });
}

void CVariableList::Write(IBuffer* buffer) const {
    ScriptValue count{};
    count.real = m_count;
    buffer->Write(BUFFER_S32, &count);
    ForEachInBucketOrder([buffer](const VariableNode* n) {
        buffer->WriteString(Code_Variable_Name(n->id));
        Code_WriteValue(&n->value, buffer);
    });
}

bool CVariableList::Read(IBuffer* buffer) {
    Clear();
    if (buffer->Remaining() < 4) return false;
    ScriptValue countValue{};
    buffer->Read(BUFFER_S32, &countValue);
    int32_t count = int32_t(countValue.real);
    if (count < 1) return true;
    // Each variable takes at least a name terminator and a kind word.
    if (count > buffer->Remaining() / 5) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (buffer->Remaining() < 1) return false;
        char* name = buffer->ReadString();
        int32_t id = Code_Variable_Lookup(name);
        ScriptValue value{};
        bool ok = Code_ReadValue(&value, buffer);
        if (id < 0) {
            TraceConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name ? name : "");
            Code_FreeValue(&value);
        } else {
            if (Find(id)) m_repeats = true; // a repeated name gives a second node
            NewNode(id)->value = value;
        }
        MemoryManager_Free(name);
        if (!ok) return false;
    }
    return true;
}

void CVariableList::Dump(tagIConsole* console) const {
    ForEachInBucketOrder([console](const VariableNode* n) {
        console->Output("%s(%d) = ", Code_Variable_Name(n->id), n->id);
        Variable_PrintValue(console, &n->value);
        console->Output("\n");
    });
}

void Variable_PrintValue(tagIConsole* console, const ScriptValue* value) {
    switch (value->kind) { // the whole word: a flagged value prints nothing
    case VALUE_REAL: {
        int32_t i = Code_RoundDouble(value->real);
        if ((double)i == value->real)
            console->Output("%d", i);
        else
            console->Output("%f", value->real);
        return;
    }
    case VALUE_STRING:
        console->Output("\"%s\"", value->str ? value->str : "");
        return;
    case VALUE_ARRAY: {
        console->Output("{ ");
        if (const ArrayRef* ref = value->arr) {
            for (int32_t r = 0; r < ref->rowCount && r < 30; ++r) {
                const ArrayRow& row = ref->rows[r];
                console->Output("{ ");
                for (int32_t c = 0; c < row.length && c < 30; ++c) {
                    if (c > 0) console->Output(" ,");
                    Variable_PrintValue(console, &row.items[c]);
                }
                if (row.length > 30) console->Output(" ... ");
                console->Output("},  ");
            }
            if (ref->rowCount > 30) console->Output(" ... ");
        }
        console->Output(" }");
        return;
    }
    default:
        return;
    }
}
