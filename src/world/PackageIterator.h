#pragma once

#include "core/Package.h"

// Walks the entries of a package that hold objects of class T, in entry
// order, loading each on request.
template <class T>
class PackageIterator {
public:
    explicit PackageIterator(Package* package) : package(package) {
        T probe;
        className = probe.GetClassName();
        Seek(0);
    }

    bool IsValid() const { return index != -1; }
    T* Get() { return static_cast<T*>(package->LoadObject(index)); }
    int Index() const { return index; }
    void Next() { Seek(index + 1); }

private:
    void Seek(int from) {
        index = -1;
        if (!package) {
            return;
        }
        for (int i = from; i < package->entries.Count(); i++) {
            uint32_t c = package->entries[i].classNameIndex;
            if (c < static_cast<uint32_t>(package->names.Count()) && package->names[c] == className) {
                index = i;
                return;
            }
        }
    }

    Package* package;
    String className;
    int index = -1;
};
