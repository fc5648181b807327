/*
 * Registers the two animated mesh factories by name from a static initialiser at start-up; the
 * static flag turns any later call into a no-op.
 */
#include "models/AnimatedMeshMatPal.h"

#include "core/ClassRegistry.h"

Object* AnimatedMeshMatPal::CreateInstance()
{
    return new AnimatedMeshMatPal();
}

void RegisterAnimatedMeshClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    GetClassRegistry().Register("AnimatedMesh", &AnimatedMesh::CreateInstance);
    GetClassRegistry().Register("AnimatedMeshMatPal", &AnimatedMeshMatPal::CreateInstance);
}

namespace {
const bool gAnimatedMeshClassesRegistered = (RegisterAnimatedMeshClasses(), true);
}
