#include "physics/import/HkeBodyShape.h"

#include "physics/KitShape.h"

#include <cmath>

bool IsIdentityPlacement(const KitTransform& placement)
{
    return placement.IsIdentity(0.001f);
}

std::unique_ptr<KitShape> BuildBodyShape(std::vector<std::unique_ptr<KitShape>> shapes,
                                         const std::vector<KitTransform>& placements)
{
    if (shapes.size() == 1 && IsIdentityPlacement(placements[0]))
        return std::move(shapes[0]);
    // List and transform shapes come with the kit's compound shapes.
    return nullptr;
}
