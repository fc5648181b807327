#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>
#include <utility>

// Bucket hash of a key: the cksum CRC of a String's text, a pointer's value.
inline uint32_t HashKey(const String& key)
{
    return key.Hash();
}

template <class T>
inline uint32_t HashKey(T* key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

// Chained hash map with B buckets (a power of two). Entries live in one array
// and keep their index while live; freed indices are reused last-in first-out.
// Keys are not unique: Set always adds a new entry in front of its bucket, so
// Find sees the newest entry of a key.
template <class K, class V, int B>
class HashMap {
    static_assert(B > 0 && (B & (B - 1)) == 0, "bucket count must be a power of two");

public:
    struct Entry {
        K key{};
        V value{};
        int32_t next = -1;
    };

    HashMap()
    {
        for (int i = 0; i < B; i++)
            head[i] = -1;
    }

    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Adds an entry for the key and returns its value slot for the caller to
    // fill (value-initialised).
    V* Set(K key)
    {
        const uint32_t b = Bucket(key);
        int32_t index;
        if (freeList.Count() > 0) {
            index = freeList[freeList.Count() - 1];
            freeList.PopBack();
            entries[index].value = V{};
        } else {
            index = entries.Add(1);
            new (&entries[index]) Entry();
        }
        Entry& e = entries[index];
        e.key = std::move(key);
        e.next = head[b];
        head[b] = index;
        return &e.value;
    }

    V* Find(const K& key)
    {
        for (int32_t i = head[Bucket(key)]; i != -1; i = entries[i].next)
            if (entries[i].key == key)
                return &entries[i].value;
        return nullptr;
    }

    const V* Find(const K& key) const
    {
        return const_cast<HashMap*>(this)->Find(key);
    }

    // Unlinks the newest entry of the key; its index goes on the free list.
    void Remove(const K& key)
    {
        int32_t* link = &head[Bucket(key)];
        while (*link != -1) {
            Entry& e = entries[*link];
            if (e.key == key) {
                const int32_t index = *link;
                *link = e.next;
                e.next = -1;
                freeList.Push(index);
                return;
            }
            link = &e.next;
        }
    }

    // Overwrites the value of every entry of the key.
    void SetValue(const K& key, const V& value)
    {
        for (int32_t i = head[Bucket(key)]; i != -1; i = entries[i].next)
            if (entries[i].key == key)
                entries[i].value = value;
    }

    void Clear()
    {
        for (int i = 0; i < B; i++)
            head[i] = -1;
        entries.Reset(0);
        freeList.Reset(0);
    }

    // Every entry by index, freed ones included.
    int EntryCount() const { return entries.Count(); }
    Entry& EntryAt(int i) { return entries[i]; }
    const Entry& EntryAt(int i) const { return entries[i]; }

    static uint32_t Bucket(const K& key) { return HashKey(key) & static_cast<uint32_t>(B - 1); }

private:
    int32_t head[B];
    Array<Entry> entries;
    Array<int32_t> freeList;
};
