#pragma once

#include <vector>

#include "physics/kit/KitTransform.h"

class KitShape;

// The shape of a scene body from its primitives' shapes and placements:
// one shape at the identity is the body shape itself; one elsewhere gets a
// transform shape; more become a list shape of children (each one moved by
// a transform shape unless it sits at the identity). The result carries one
// reference for the caller; the given shapes keep their own.
KitShape* BuildBodyShape(const std::vector<KitShape*>& shapes, const std::vector<KitTransform>& placements);

// A placement counts as the identity within 0.001 per rotation element and
// translation coordinate.
bool IsIdentityPlacement(const KitTransform& placement);
