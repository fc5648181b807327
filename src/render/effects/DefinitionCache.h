#pragma once

#include "core/HashMap.h"
#include "core/String.h"

// Effect definitions by name: each read from its file on first use and kept,
// never removed, until the cache goes (the effects made from one point at
// it for their whole life).
template <class Type>
class DefinitionCache {
public:
    DefinitionCache() = default;
    ~DefinitionCache()
    {
        for (int i = 0; i < types.EntryCount(); i++)
            delete types.EntryAt(i).value;
    }
    DefinitionCache(const DefinitionCache&) = delete;
    DefinitionCache& operator=(const DefinitionCache&) = delete;

    // The cached definition of the name; on first use `read(type, name)`
    // fills a new one with the defaults from its file.
    template <class Read>
    Type* FindOrRead(const String& name, Read read)
    {
        if (Type** cached = types.Find(name))
            return *cached;
        Type* type = new Type;
        read(type, name);
        *types.Set(name) = type;
        return type;
    }

    // Reads every cached definition again, in entry order; the entry count.
    template <class Read>
    int ReloadAll(Read read)
    {
        for (int i = 0; i < types.EntryCount(); i++)
            read(types.EntryAt(i).value, types.EntryAt(i).key);
        return types.EntryCount();
    }

    int Count() const { return types.EntryCount(); }

private:
    HashMap<String, Type*, 16> types;
};
