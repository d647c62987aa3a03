// Hash: records by integer key in chained buckets (objects by index, physics joints and
// fixtures, ds_map). The bucket count is a power of two fixed at construction; a
// key's bucket is key AND (count - 1), negative keys included. Nodes are appended at the tail
// of their bucket, so keys need not be unique and the first node of a key wins a lookup.
// Iteration runs bucket 0 to the last, and within a bucket in insertion order. A growing table
// doubles its buckets whenever it holds more records than buckets, so a
// lookup stays short at any size; its iteration order then follows the new bucket count.
#pragma once
#include "Platform/Container_Dispose.h"
#include "Platform/MemoryManager.h"

#include <cassert>
#include <cstdint>

template <class T> struct HashNode {
    HashNode* prev;
    HashNode* next;
    int32_t key;
    T* value;
};

template <class T> struct HashBucket {
    HashNode<T>* head;
    HashNode<T>* tail;
};

template <class T> class Hash {
  public:
    // bucketCount: a power of two (16, 512, 1024, 4096 in use).
    explicit Hash(int32_t bucketCount, bool growing = false) : grows(growing) {
        assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0);
        buckets = (HashBucket<T>*)MM_ALLOC(
            MemoryManager_ArraySize(size_t(bucketCount), sizeof(HashBucket<T>)), true);
        mask = bucketCount - 1;
        count = 0;
    }
    // The nodes and the bucket array are freed; the values are left alone.
    ~Hash() {
        Clear(DISPOSE_NONE);
        MemoryManager_Free(buckets);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    HashNode<T>* Insert(int32_t key, T* value) {
        if (grows && count > mask) Rehash(2 * (mask + 1));
        auto* node = (HashNode<T>*)MM_ALLOC(sizeof(HashNode<T>), true);
        node->key = key;
        node->value = value;
        Append(node);
        ++count;
        return node;
    }

    // The value of the first node with that key; null when there is none.
    T* Find(int32_t key) const {
        for (HashNode<T>* n = buckets[key & mask].head; n; n = n->next)
            if (n->key == key) return n->value;
        return nullptr;
    }

    // Removes the first node with that key and disposes of its value by mode.
    bool Delete(int32_t key, int mode) {
        HashBucket<T>& b = buckets[key & mask];
        HashNode<T>* n = b.head;
        while (n && n->key != key)
            n = n->next;
        if (!n) return false;
        (n->prev ? n->prev->next : b.head) = n->next;
        (n->next ? n->next->prev : b.tail) = n->prev;
        Container_Dispose(n->value, mode);
        MemoryManager_Free(n);
        --count;
        return true;
    }

    // Removes every node, last bucket first, disposing of each value by mode. Each bucket is
    // detached before its values are disposed of, so a destructor that looks the table up
    // finds the rest of the table intact.
    void Clear(int mode) {
        for (int32_t i = mask; i >= 0; --i) {
            HashNode<T>* n = buckets[i].head;
            buckets[i].head = buckets[i].tail = nullptr;
            while (n) {
                HashNode<T>* next = n->next;
                Container_Dispose(n->value, mode);
                MemoryManager_Free(n);
                --count;
                n = next;
            }
        }
    }

    int32_t Count() const { return count; }
    int32_t BucketCount() const { return mask + 1; }

    HashBucket<T>* buckets;
    int32_t mask;
    int32_t count;

  private:
    void Append(HashNode<T>* node) {
        HashBucket<T>& b = buckets[node->key & mask];
        node->next = nullptr;
        node->prev = b.tail;
        (b.tail ? b.tail->next : b.head) = node;
        b.tail = node;
    }
    // Moves every node into a new bucket array, bucket by bucket in order, so records of one
    // key keep their order.
    void Rehash(int32_t bucketCount) {
        HashBucket<T>* old = buckets;
        const int32_t oldCount = mask + 1;
        buckets = (HashBucket<T>*)MM_ALLOC(
            MemoryManager_ArraySize(size_t(bucketCount), sizeof(HashBucket<T>)), true);
        mask = bucketCount - 1;
        for (int32_t i = 0; i < oldCount; ++i)
            for (HashNode<T>* n = old[i].head; n;) {
                HashNode<T>* next = n->next;
                Append(n);
                n = next;
            }
        MemoryManager_Free(old);
    }

    bool grows;
};

// Walks a Hash: First from the iterator's bucket index, then Next until the end, where the
// index is -1 and the node null. A value may itself be null: test `node` to tell the end.
template <class T> struct HashIterator {
    int32_t bucket;
    HashNode<T>* node;
    const Hash<T>* table;

    explicit HashIterator(const Hash<T>* t, int32_t startBucket = 0)
        : bucket(startBucket), node(nullptr), table(t) {}

    T* First() { return Scan(bucket); }
    T* Next() {
        if (!node) return nullptr;
        if (node->next) {
            node = node->next;
            return node->value;
        }
        return Scan(bucket + 1);
    }

  private:
    T* Scan(int32_t from) {
        for (int32_t b = from < 0 ? 0 : from; b <= table->mask; ++b) {
            if (table->buckets[b].head) {
                bucket = b;
                node = table->buckets[b].head;
                return node->value;
            }
        }
        bucket = -1;
        node = nullptr;
        return nullptr;
    }
};
