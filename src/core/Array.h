#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Byte helpers shared by the containers; same results as memset 0 and memcpy.
void MemZero(void* dest, int n);
void MemCopy(void* dest, const void* src, int n);

// Growable array over a malloc/realloc buffer. Elements are relocated bitwise
// when the buffer moves, so element types must survive a plain memory copy
// (plain records, pointers, String). Growth: at least 16 slots, then doubling.
template <class T>
class Array {
public:
    Array() = default;

    Array(const Array& other) { *this = other; }

    Array(Array&& other) noexcept
        : data(other.data), count(other.count), capacity(other.capacity)
    {
        other.data = nullptr;
        other.count = 0;
        other.capacity = 0;
    }

    ~Array()
    {
        DestructElements();
        free(data);
    }

    Array& operator=(const Array& other)
    {
        if (this == &other)
            return *this;
        Resize(other.count);
        for (int i = 0; i < other.count; i++)
            data[i] = other.data[i];
        return *this;
    }

    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            DestructElements();
            free(data);
            data = other.data;
            count = other.count;
            capacity = other.capacity;
            other.data = nullptr;
            other.count = 0;
            other.capacity = 0;
        }
        return *this;
    }

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    T* Data() { return data; }
    const T* Data() const { return data; }

    T& At(int i) { return data[i]; }
    const T& At(int i) const { return data[i]; }
    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }

    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Reserves n slots at the end without constructing them; returns the
    // index of the first one.
    int Add(int n)
    {
        const int old = count;
        count += n;
        if (count <= capacity)
            return old;
        if (capacity < 16)
            capacity = 16;
        while (capacity < count)
            capacity *= 2;
        Reallocate();
        return old;
    }

    int Push(const T& value)
    {
        // The value may live in this very buffer, which Add can move.
        if (&value >= data && &value < data + count) {
            const int source = static_cast<int>(&value - data);
            const int i = Add(1);
            new (&data[i]) T(data[source]);
            return i;
        }
        const int i = Add(1);
        new (&data[i]) T(value);
        return i;
    }

    int Find(const T& value) const
    {
        for (int i = 0; i < count; i++)
            if (data[i] == value)
                return i;
        return -1;
    }

    int PushUnique(const T& value)
    {
        const int i = Find(value);
        return i >= 0 ? i : Push(value);
    }

    // For arrays of pointers: fills the first null slot, else appends.
    int PushToFreeSlot(T value)
    {
        for (int i = 0; i < count; i++) {
            if (data[i] == nullptr) {
                data[i] = value;
                return i;
            }
        }
        return Push(value);
    }

    // Empties the array and sets the capacity to exactly n (0 frees it).
    void Reset(int n)
    {
        DestructElements();
        count = 0;
        capacity = n;
        Reallocate();
    }

    // Exactly n default-constructed elements.
    void Resize(int n)
    {
        Reset(n);
        if (n > 0) {
            count = n;
            for (int i = 0; i < n; i++)
                new (&data[i]) T();
        }
    }

    void Reallocate()
    {
        if (capacity <= 0) {
            free(data);
            data = nullptr;
            capacity = 0;
        } else if (data == nullptr) {
            data = static_cast<T*>(malloc(sizeof(T) * static_cast<size_t>(capacity)));
        } else {
            data = static_cast<T*>(realloc(static_cast<void*>(data), sizeof(T) * static_cast<size_t>(capacity)));
        }
        if (capacity > 0 && data == nullptr)
            throw std::bad_alloc();
    }

    void DestructElements()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = 0; i < count; i++)
                data[i].~T();
    }

    // Unordered removal: the last element moves into slot i. An element
    // with a destructor is destroyed first so that its storage is not lost.
    void RemoveAtSwap(int i)
    {
        if (i < 0 || i >= count)
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            data[i].~T();
        count--;
        if (i != count)
            memcpy(static_cast<void*>(&data[i]), static_cast<const void*>(&data[count]), sizeof(T));
    }

    // Ordered removal.
    void RemoveAt(int i)
    {
        if (i < 0 || i >= count)
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            data[i].~T();
        memmove(static_cast<void*>(&data[i]), static_cast<const void*>(&data[i + 1]),
                sizeof(T) * static_cast<size_t>(count - i - 1));
        count--;
    }

    void PopBack()
    {
        if (count <= 0)
            return;
        count--;
        if constexpr (!std::is_trivially_destructible_v<T>)
            data[count].~T();
    }

    // Bytes of the other array's elements into this one's buffer, which the
    // caller has sized; never past this array's capacity.
    void CopyElements(const Array& other)
    {
        const int n = other.count < capacity ? other.count : capacity;
        if (n > 0)
            memcpy(static_cast<void*>(data), static_cast<const void*>(other.data), sizeof(T) * static_cast<size_t>(n));
    }

    // For arrays of owned pointers.
    void DeleteAll()
    {
        while (count > 0) {
            delete data[count - 1];
            PopBack();
        }
    }

protected:
    T* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
