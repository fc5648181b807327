// Switching portals on and off by name.
#include "world/Portal.h"
#include "world/World.h"

// Every portal with this name is switched, not just the first one. A name that no portal has
// changes nothing. Enabling clears only the PORTAL_DISABLED bit and leaves the other flag bits as
// they were.
void World::EnablePortal(const String& name, bool enable)
{
    for (int i = 0; i < portals.Count(); i++) {
        Portal* portal = portals[i];
        if (!(portal->name == name)) {
            continue;
        }
        if (enable) {
            portal->flags &= static_cast<uint8_t>(~PORTAL_DISABLED);
        } else {
            portal->flags |= PORTAL_DISABLED;
        }
    }
}

// Only the first portal with the name answers. A name that matches no portal reads as enabled.
bool World::IsPortalEnabled(const String& name) const
{
    for (int i = 0; i < portals.Count(); i++) {
        if (portals[i]->name == name) {
            return (portals[i]->flags & PORTAL_DISABLED) == 0;
        }
    }
    return true;
}
