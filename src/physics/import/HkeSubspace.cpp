/*
 * Reads the SUBSPACE block of a scene file, with the RBCollection blocks inside it, and answers
 * lookups over what it kept. Import loops over keywords and hands each block to its reader; blocks
 * it does not support are reported and skipped to their end keyword. A collection puts its kit
 * bodies into the kit world once all its bodies and NO_COLLISION pairs are read, while each action
 * goes in as it is read. Bodies and constraints are indexed as one list in file order, across the
 * collections or across the FastConstraintSolver actions.
 */
#include "physics/import/HkeSubspace.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeAction.h"
#include "physics/import/HkeConstraint.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeFilters.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

#include <cctype>
#include <cmath>
#include <string>

// Each constructor passes the current count to MakeDefaultName and then raises it; both counts
// start at 1.
int HkeSubspace::instanceCount = 1;
int HkeRigidBodyCollection::instanceCount = 1;

HkeSubspace::HkeSubspace(HkeWorld* p) : parent(p)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

HkeSubspace::~HkeSubspace()
{
    // Actions and joints leave the kit world before the bodies they hold.
    actions.clear();
    // Each body record takes its kit body out of its world as it is destroyed.
    collections.clear();
}

void HkeSubspace::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // The name is read and not kept: the subspace keeps its default name.
    tokenizer.ReadString(nameBuffer);
    tokenizer.Expect("GRAVITY");
    tokenizer.ReadVector(gravity);
    KitWorld* kitWorld = parent->GetKitWorld();
    // Non-finite gravity is stored but not given to the kit world; a NaN component also makes both
    // strength checks below false.
    bool finite = std::isfinite(gravity[0]) && std::isfinite(gravity[1]) && std::isfinite(gravity[2]);
    if (kitWorld && finite)
        kitWorld->SetGravity(Vector3(gravity[0], gravity[1], gravity[2]));
    // Example: (0, 0, -9.8) gives g = 9.8, inside 4 to 20, so nothing is reported; (0, -2, 0)
    // gives 2 and the too-low message.
    float g = std::sqrt(gravity[0] * gravity[0] + gravity[1] * gravity[1] + gravity[2] * gravity[2]);
    if (g < 4.0f)
        context.Report("Gravity strength seems too low - at least for real world");
    if (g > 20.0f)
        context.Report("Gravity strength seems too high -at least for real world");
    tokenizer.Expect("TOLERANCE");
    tokenizer.ReadFloat(tolerance);
    // Only files whose VERSION, set on the tokenizer by the world, is above 1339 carry the
    // deactivator fields.
    if (tokenizer.GetVersion() > 1339) {
        tokenizer.Expect("HAS_DEACTIVATOR");
        bool hasDeactivator = false;
        tokenizer.ReadBool(hasDeactivator);
        if (hasDeactivator) {
            float unused = 0.0f;
            tokenizer.Expect("DEACTIVATOR_SHORT_FREQUENCY");
            tokenizer.ReadFloat(unused);
            tokenizer.Expect("DEACTIVATOR_LONG_FREQUENCY");
            tokenizer.ReadFloat(unused);
        }
    }
    tokenizer.Expect("RESOLVER");
    HkeToken resolver;
    tokenizer.ReadWord(resolver);

    // Only END_SUBSPACE or the end of input end the loop; any other unknown keyword is printed and
    // passed over.
    for (;;) {
        tokenizer.ReadWord(current);
        if (current.Is("END_SUBSPACE"))
            break;
        if (current.Is("BEGIN_COLLECTION")) {
            tokenizer.ReadWord(current);
            if (current.Is("RBCollection")) {
                auto collection = std::make_unique<HkeRigidBodyCollection>(this);
                collection->Import(tokenizer, context);
                collections.push_back(std::move(collection));
            } else {
                std::string message = std::string("Entity Collection type: ") + current.GetTextOrEmpty() +
                                      ", unrecognised and ignored on import.";
                // Escaped search: in a binary file the end keyword follows the escape marker.
                tokenizer.SkipTo(message.c_str(), "END_COLLECTION", context, true);
            }
        } else if (current.Is("NO_COLLISION")) {
            tokenizer.ReadString(nameBuffer);
            tokenizer.ReadString(nameBuffer);
            context.Report("External pairwise collision disabling ignored on import.");
        } else if (current.Is("BEGIN_DISABLED_COLLISIONS_LIST")) {
            tokenizer.SkipTo("Havok 1 disabled collision list ignored on import", "END_DISABLED_COLLISIONS_LIST",
                             context, false);
        } else if (current.Is("BEGIN_ENABLED_COLLISION_GROUPS")) {
            ReadEnabledCollisionGroups(tokenizer, context);
        } else if (current.Is("BEGIN_ACTION")) {
            ReadAction(tokenizer, context);
        } else if (current.Is("BEGIN_DEFLECTOR")) {
            tokenizer.SkipTo("Fast Deformable import not supported and ignored.", "END_DEFLECTOR", context, true);
        } else if (!tokenizer.IsOk()) {
            // The input ended inside the subspace: it ends here.
            break;
        } else {
            HkePrintLine("Unexpected token importing subspace");
        }
    }
}

void HkeSubspace::ReadEnabledCollisionGroups(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // The block's own element lives only while it is read: only its name
    // would be kept, and nothing reads it.
    std::string blockName;
    tokenizer.ReadString(blockName);
    HkeToken keyword;
    for (;;) {
        tokenizer.ReadWord(keyword);
        // The first keyword of another kind ends the list and is then checked against the end
        // keyword.
        if (!keyword.Is("COLLISIONS_ENABLED"))
            break;
        uint32_t a = 0, b = 0;
        // Example: COLLISIONS_ENABLED GROUP 3 GROUP 5 enables groups 3 and 5 against each other in
        // the world's group filter.
        tokenizer.Expect("GROUP");
        tokenizer.ReadUnsigned(a);
        tokenizer.Expect("GROUP");
        tokenizer.ReadUnsigned(b);
        if (a == 32 || b == 32) {
            context.Report("You are enabling collisions for group 32 on import. This has been ignored as 32 is "
                           "reserved for havok 2 import of disable all collisions.");
            context.Report("This could cause some unexpected behavior.");
            continue;
        }
        parent->GetGroupFilter().EnableCollisions(a, b);
    }
    if (!keyword.Is("END_ENABLED_COLLISION_GROUPS"))
        HkePrintLine("Unexpected token. END_ENABLED_COLLISION_GROUPS was expected");
}

void HkeSubspace::ReadAction(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    tokenizer.ReadWord(current);
    // When Create gives null, the whole block is skipped to the escaped END_ACTION.
    std::unique_ptr<HkeAction> action = HkeAction::Create(current, this, context);
    if (!action) {
        tokenizer.SkipTo("ACTION not imported.", "END_ACTION", context, true);
        return;
    }
    action->Import(tokenizer, context);
    KitWorld* kitWorld = parent->GetKitWorld();
    // The action is listed even without a kit action or a kit world; only adding it to the kit
    // world needs both.
    if (action->GetKitAction() && kitWorld)
        kitWorld->AddAction(action->GetKitAction());
    actions.push_back(std::move(action));
}

HkeRigidBody* HkeSubspace::FindRigidBody(const char* bodyName) const
{
    for (const auto& c : collections)
        if (HkeRigidBody* b = c->FindRigidBody(bodyName))
            return b;
    return nullptr;
}

int HkeSubspace::GetRigidBodyCount() const
{
    int n = 0;
    for (const auto& c : collections)
        n += c->GetBodyCount();
    return n;
}

// Example: collections of 3 and 2 bodies with index 4: 4 is not below 3, so index becomes 1, which
// is below 2, giving the second collection's body 1.
HkeRigidBody* HkeSubspace::GetRigidBody(int index) const
{
    if (index < 0)
        return nullptr;
    for (const auto& c : collections) {
        if (index < c->GetBodyCount())
            return c->GetBody(index);
        index -= c->GetBodyCount();
    }
    return nullptr;
}

int HkeSubspace::GetConstraintCount() const
{
    int n = 0;
    // The static_cast below relies on this IsType check.
    for (const auto& a : actions)
        if (a->IsType("FastConstraintSolver"))
            n += static_cast<HkeFastConstraintSolver*>(a.get())->GetConstraintCount();
    return n;
}

HkeConstraint* HkeSubspace::GetConstraint(int index) const
{
    if (index < 0)
        return nullptr;
    // Other actions neither count nor use up the index.
    for (const auto& a : actions) {
        if (!a->IsType("FastConstraintSolver"))
            continue;
        auto* solver = static_cast<HkeFastConstraintSolver*>(a.get());
        if (index < solver->GetConstraintCount())
            return solver->GetConstraint(index);
        index -= solver->GetConstraintCount();
    }
    return nullptr;
}

HkeConstraint* HkeSubspace::FindConstraint(const char* constraintName) const
{
    // Exact, case-sensitive comparison, unlike the body lookup; the first match by global index
    // wins.
    for (int i = 0; i < GetConstraintCount(); ++i)
        if (std::string(GetConstraint(i)->GetName()) == constraintName)
            return GetConstraint(i);
    return nullptr;
}

HkeRigidBodyCollection::HkeRigidBodyCollection(HkeSubspace* p) : parent(p)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

HkeRigidBodyCollection::~HkeRigidBodyCollection() = default;

// A stored name matches the query or the query with A-Z lowered; stored names are not lowered.
// Example: query BOX finds box, but query box does not find Box.
HkeRigidBody* HkeRigidBodyCollection::FindRigidBody(const char* bodyName) const
{
    std::string query = bodyName;
    std::string lowered = query;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& b : bodies)
        if (query == b->GetName() || lowered == b->GetName())
            return b.get();
    return nullptr;
}

void HkeRigidBodyCollection::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    context.Push("RIGIDBODY COLLECTION", GetName());
    HkeToken unusedKeyword;
    float unusedRate = 0.0f;
    tokenizer.Expect("ODE_SOLVER");
    tokenizer.ReadWord(unusedKeyword);
    tokenizer.Expect("REFRESH_RATE");
    tokenizer.ReadFloat(unusedRate);

    tokenizer.ReadWord(current);
    // A body without a kit body is destroyed at the end of its iteration, so indexes count kept
    // bodies only.
    while (current.Is("BEGIN_RIGID_BODY")) {
        auto body = std::make_unique<HkeRigidBody>(this);
        body->Import(tokenizer, context);
        if (body->GetKitBody())
            bodies.push_back(std::move(body));
        tokenizer.ReadWord(current);
    }
    HkeWorld* world = parent->GetWorld();
    // Pairs are looked up among kept bodies only, so a dropped body's name is reported as unknown
    // and its pair is not disabled.
    while (current.Is("NO_COLLISION")) {
        HkeRigidBody* pair[2] = {nullptr, nullptr};
        for (HkeRigidBody*& found : pair) {
            tokenizer.ReadString(nameBuffer);
            found = FindRigidBody(nameBuffer.c_str());
            if (!found) {
                std::string message = "Unknown rigidbody: " + nameBuffer + " in disabled collision pair.";
                context.Report(message.c_str());
            }
        }
        tokenizer.ReadWord(current);
        if (pair[0] && pair[1])
            world->GetPairFilter().DisablePair(pair[0]->GetKitBody(), pair[1]->GetKitBody());
    }
    // Kit bodies join the kit world only after the whole collection is read; an inactive one is
    // deactivated once added, and with no kit world none join.
    if (KitWorld* kitWorld = world->GetKitWorld()) {
        for (const auto& b : bodies) {
            kitWorld->AddBody(b->GetKitBody());
            if (b->IsInactive())
                b->GetKitBody()->Deactivate();
        }
    }
    // Any other keyword that ended the lists is only printed.
    if (!current.Is("END_COLLECTION"))
        HkePrintLine("Unexpected token in RIGIDBODY COLLECTION");
    context.Pop();
}
