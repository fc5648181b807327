/*
 * Shared handling of an imported constraint: its optional breakable wrapper, its place in a kit
 * world, and the registry of factories that build constraints from a type keyword.
 */
#include "physics/import/HkeConstraint.h"

#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeAction.h"

HkeConstraint::HkeConstraint(HkeFastConstraintSolver* o, bool l) : owner(o), limited(l) {}

HkeConstraint::~HkeConstraint()
{
    SetBreakableConstraint(nullptr);
}

void HkeConstraint::SetBreakableConstraint(KitConstraint* wrapper)
{
    // The new wrapper is referenced before the old one is released, so passing the wrapper already
    // held does not free it; null clears both it and the breakable flag.
    if (wrapper)
        wrapper->AddReference();
    if (breakableConstraint)
        breakableConstraint->RemoveReference();
    breakableConstraint = wrapper;
    breakable = wrapper != nullptr;
}

HkeSubspace* HkeConstraint::GetSubspace() const
{
    return owner->GetSubspace();
}

void HkeConstraint::AddToKitWorld(KitWorld& world)
{
    // A breakable constraint enters the world as its wrapper instead of the plain kit constraint.
    if (KitConstraint* c = IsBreakable() ? breakableConstraint : GetKitConstraint()) {
        world.AddConstraint(c);
        addedTo = &world;
    }
}

void HkeConstraint::RemoveFromKitWorld()
{
    // Only constraints still in the recorded world are removed.
    for (KitConstraint* c : {GetKitConstraint(), breakableConstraint})
        if (addedTo && c && c->GetWorld() == addedTo)
            addedTo->RemoveConstraint(c);
    addedTo = nullptr;
}

HkeConstraintRegistry& HkeConstraintRegistry::Get()
{
    static HkeConstraintRegistry registry;
    // Factories are registered once, on the first call.
    static const bool filled = (HkeRegisterConstraintTypes(registry), true);
    (void)filled;
    return registry;
}

std::unique_ptr<HkeConstraint> HkeConstraintRegistry::TryCreate(const HkeToken& type, HkeFastConstraintSolver* owner,
                                                                HkeErrorContext& context) const
{
    // The first factory to return a constraint wins, so the order of registration decides
    // overlaps.
    for (HkeConstraintFactory factory : factories)
        if (std::unique_ptr<HkeConstraint> c = factory(type, owner, context))
            return c;
    return nullptr;
}
