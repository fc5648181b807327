#include "physics/import/HkeBodyShape.h"

#include "physics/kit/KitCompoundShapes.h"
#include "physics/kit/KitShape.h"

bool IsIdentityPlacement(const KitTransform& placement)
{
    return placement.IsIdentity(0.001f);
}

namespace {

// The shape itself at the identity, else a transform shape over it; one
// reference for the caller either way.
KitShape* Placed(KitShape* shape, const KitTransform& placement)
{
    if (IsIdentityPlacement(placement)) {
        shape->AddReference();
        return shape;
    }
    return KitCompoundShapes::CreateTransform(shape, placement.r, placement.t);
}

} // namespace

KitShape* BuildBodyShape(const std::vector<KitShape*>& shapes, const std::vector<KitTransform>& placements)
{
    if (shapes.empty())
        return nullptr;
    if (shapes.size() == 1)
        return Placed(shapes[0], placements[0]);
    std::vector<KitShape*> children;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (KitShape* child = Placed(shapes[i], placements[i]))
            children.push_back(child);
    KitShape* list = KitCompoundShapes::CreateList(children.data(), static_cast<int>(children.size()));
    // The list holds its own references on the children.
    for (KitShape* child : children)
        child->RemoveReference();
    return list;
}
