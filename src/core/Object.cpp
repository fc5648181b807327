/*
 * Reads and writes only the object's name, and asks its package, when there is one, to forget it.
 */
#include "core/Object.h"

#include "core/Package.h"
#include "core/StreamValue.h"

Stream& Object::Load(Stream& stream)
{
    return ReadValue(stream, name);
}

Stream& Object::Save(Stream& stream)
{
    return WriteValue(stream, name);
}

void Object::DetachFromPackage()
{
    if (package)
        package->DetachObject(this);
}
