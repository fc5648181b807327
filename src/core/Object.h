#pragma once

#include "core/String.h"

class Package;
class Stream;

// Base of everything a package can hold by class name: subclasses extend
// Load and Save by calling these first, then reading or writing their own data.
class Object {
public:
    String name;
    Package* package = nullptr;   // the package the object belongs to, if any

    Object() = default;
    virtual ~Object() = default;

    // Reads name (String stream format) and returns the stream.
    virtual Stream& Load(Stream& stream);
    // Writes name and returns the stream.
    virtual Stream& Save(Stream& stream);
    virtual const char* GetClassName() const { return "Object"; }

    // Leaves the package that holds it, when there is one (the object stays alive).
    void DetachFromPackage();
};
