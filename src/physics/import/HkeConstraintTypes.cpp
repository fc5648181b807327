#include "physics/import/HkeConstraintTypes.h"

#include "physics/import/HkeToken.h"

namespace {

// A factory answering the type keywords of one record type.
template <class Record, const char* const* Keywords, int Count>
std::unique_ptr<HkeConstraint> Make(const HkeToken& type, HkeFastConstraintSolver* owner, HkeErrorContext&)
{
    for (int i = 0; i < Count; ++i)
        if (type.Is(Keywords[i]))
            return std::make_unique<Record>(owner);
    return nullptr;
}

const char* const kPointToPoint[] = {"PointToPoint", "FatPointToPoint"};
const char* const kRagdoll[] = {"Ragdoll"};
const char* const kHinge[] = {"Hinge"};
// A wheel is named Carwheel in a file; "Wheel" is no type there.
const char* const kWheel[] = {"Carwheel"};
const char* const kLimitedPointToPoint[] = {"LimitedPointToPoint"};
const char* const kStiffSpring[] = {"StiffSpring"};
const char* const kPrismatic[] = {"Prismatic"};

} // namespace

// The joint types, in the order the registry asks them.
void HkeRegisterConstraintTypes(HkeConstraintRegistry& registry)
{
    registry.Add(&Make<HkePointToPointConstraint, kPointToPoint, 2>);
    registry.Add(&Make<HkeRagdollConstraint, kRagdoll, 1>);
    registry.Add(&Make<HkeHingeConstraint, kHinge, 1>);
    registry.Add(&Make<HkeWheelConstraint, kWheel, 1>);
    registry.Add(&Make<HkeLimitedPointToPointConstraint, kLimitedPointToPoint, 1>);
    registry.Add(&Make<HkeStiffSpringConstraint, kStiffSpring, 1>);
    registry.Add(&Make<HkePrismaticConstraint, kPrismatic, 1>);
}
