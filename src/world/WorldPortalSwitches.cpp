// Switching portals on and off by name.
#include "world/World.h"

void World::EnablePortal(const String& name, bool enable)
{
    (void)name, (void)enable;
}

bool World::IsPortalEnabled(const String& name) const
{
    (void)name;
    return true;
}
