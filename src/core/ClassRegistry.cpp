/*
 * Maps class names to creator functions in one process-wide registry; Create finds a name and
 * calls its creator.
 */
#include "core/ClassRegistry.h"

void ClassRegistry::Register(const String& className, ObjectCreator creator)
{
    *classes.Set(className) = creator;
}

Object* ClassRegistry::Create(const String& className) const
{
    const ObjectCreator* creator = classes.Find(className);
    // A name registered with a null creator also yields null.
    return creator != nullptr && *creator != nullptr ? (*creator)() : nullptr;
}

ClassRegistry& GetClassRegistry()
{
    static ClassRegistry registry;
    return registry;
}
