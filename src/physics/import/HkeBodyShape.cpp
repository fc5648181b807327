#include "physics/import/HkeBodyShape.h"

#include "physics/KitCompoundShapes.h"
#include "physics/KitShape.h"

#include <cmath>

bool IsIdentityPlacement(const KitTransform& placement)
{
    return placement.IsIdentity(0.001f);
}

namespace {

// The shape itself at the identity, else a transform shape over it; the
// given shape's own reference goes either way.
KitShape* Placed(std::unique_ptr<KitShape> shape, const KitTransform& placement)
{
    if (IsIdentityPlacement(placement))
        return shape.release();
    KitShape* moved = KitCompoundShapes::CreateTransform(shape.get(), placement.r, placement.t);
    shape.release()->RemoveReference();
    return moved;
}

} // namespace

std::unique_ptr<KitShape> BuildBodyShape(std::vector<std::unique_ptr<KitShape>> shapes,
                                         const std::vector<KitTransform>& placements)
{
    if (shapes.empty() || placements.size() < shapes.size())
        return nullptr;
    if (shapes.size() == 1)
        return std::unique_ptr<KitShape>(Placed(std::move(shapes[0]), placements[0]));
    std::vector<KitShape*> children;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (KitShape* child = Placed(std::move(shapes[i]), placements[i]))
            children.push_back(child);
    KitShape* list = children.size() == shapes.size()
                         ? KitCompoundShapes::CreateList(children.data(), static_cast<int>(children.size()))
                         : nullptr;
    // The list holds its own references.
    for (KitShape* child : children)
        child->RemoveReference();
    return std::unique_ptr<KitShape>(list);
}
