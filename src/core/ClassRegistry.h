#pragma once

#include "core/HashMap.h"
#include "core/String.h"

class Object;

// Creates one object of a class.
typedef Object* (*ObjectCreator)();

// Class name to creator, used to create package objects by their stored class
// names. The later registration of a name wins.
class ClassRegistry {
public:
    void Register(const String& className, ObjectCreator creator);
    // Null when the name is not registered.
    Object* Create(const String& className) const;

private:
    HashMap<String, ObjectCreator, 16> classes;
};

// The process-wide registry, built on first use so that static registrations
// in any unit can reach it.
ClassRegistry& GetClassRegistry();
