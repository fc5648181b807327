/*
 * Reads the WORLD block of a scene file into subspaces, geometries and marker lists, and gives
 * indexed access across them. Import clears old contents, reads the header, stores the file's
 * VERSION on the tokenizer for later readers, installs the pair and group filters as the kit
 * world's collision filter, and then hands each block to its reader until END_WORLD. Count and
 * index queries walk the subspaces in order through CountOver and FindOver.
 */
#include "physics/import/HkeWorld.h"

#include "physics/kit/KitWorld.h"
#include "physics/import/HkeAction.h"
#include "physics/import/HkeConstraint.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeFilters.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkeMarkerList.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeSubspace.h"
#include "physics/import/HkeTokenizer.h"

#include <string>

int HkeWorld::instanceCount = 1;

HkeWorld::HkeWorld(KitWorld* kit)
    : kitWorld(kit), pairFilter(std::make_unique<HkePairFilter>()), groupFilter(std::make_unique<HkeGroupFilter>())
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
    // The list gets the two filters this world owns, which live as long as the world.
    filterList.Add(pairFilter.get());
    filterList.Add(groupFilter.get());
}

HkeWorld::~HkeWorld()
{
    // Clear runs first, while the filter is still set; the filter is removed only when the kit
    // world still uses this list.
    Clear();
    if (kitWorld && kitWorld->GetCollisionFilter() == &filterList)
        kitWorld->SetCollisionFilter(nullptr);
}

void HkeWorld::Clear()
{
    // The subspace takes its kit objects out of the kit world; the
    // geometries and markers hold no kit objects.
    subspaces.clear();
    geometries.clear();
    markerLists.clear();
}

bool HkeWorld::SkipDisplayWorld(HkeTokenizer& tokenizer)
{
    const HkeToken end("END_DISPLAY_WORLD", false);
    for (;;) {
        // The search consumes END_DISPLAY_WORLD; the keyword after it stays in current when it
        // starts something the import loop handles, otherwise the search goes on.
        if (tokenizer.FindToken(end) < 0)
            return false;
        tokenizer.ReadWord(current);
        if (current.Is("BEGIN_MARKER_LIST") || current.Is("END_WORLD") || current.Is("FAST_SUBSPACE") ||
            current.Is("BEGIN_SUBSPACE") || current.Is("BEGIN_GEOMETRY"))
            return true;
        if (!tokenizer.IsOk())
            return false;
    }
}

bool HkeWorld::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // The context is pushed under the world's current name, before the file's name is read.
    context.Push("WORLD", GetName());
    // Clearing first lets a second Import replace the previous contents.
    Clear();
    tokenizer.Expect("BEGIN_WORLD");
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    tokenizer.Expect("VERSION");
    int32_t version = 0;
    tokenizer.ReadInt(version);
    // Set before any subspace is read, since the subspace decides by version whether deactivator
    // fields follow.
    tokenizer.SetVersion(version);
    tokenizer.Expect("WORLD_SCALE");
    tokenizer.ReadFloat(worldScale);
    tokenizer.ReadWord(current);
    // The filter is installed before any body is read and stays even if the import stops early.
    if (kitWorld)
        kitWorld->SetCollisionFilter(&filterList);

    bool more = true;
    if (current.Is("BEGIN_DISPLAY_WORLD")) {
        context.Report("Havok 2 hke import does not support display worlds. Display world ignored.");
        // An input that ends inside the display world ends the import as an
        // unexpected token would.
        more = SkipDisplayWorld(tokenizer);
        if (!more)
            HkePrintLine("Unexpected token importing world");
    }
    while (more) {
        if (current.Is("END_WORLD"))
            break;
        if (current.Is("FAST_SUBSPACE")) {
            bool unused = false;
            tokenizer.ReadBool(unused);
        } else if (current.Is("BEGIN_SUBSPACE")) {
            // Only the first subspace is read; later ones are reported and skipped to an unescaped
            // END_SUBSPACE.
            if (subspaces.empty()) {
                subspaces.push_back(std::make_unique<HkeSubspace>(this));
                subspaces.back()->Import(tokenizer, context);
            } else {
                tokenizer.SkipTo("Havok 2 does not support multiple subspaces, extra subspaces ignored.",
                                 "END_SUBSPACE", context, false);
            }
        } else if (current.Is("BEGIN_GEOMETRY")) {
            tokenizer.ReadWord(current);
            std::unique_ptr<HkeGeometry> geometry = HkeGeometry::Create(current, this);
            if (geometry) {
                // The geometry is listed before its block is read, so it stays whatever its import
                // reads.
                geometries.push_back(std::move(geometry));
                geometries.back()->Import(tokenizer, context);
            } else {
                std::string message =
                    std::string("Geometry type: ") + current.GetTextOrEmpty() + " unknown or unsupported in Havok 2.";
                tokenizer.SkipTo(message.c_str(), "END_GEOMETRY", context, true);
            }
        } else if (current.Is("BEGIN_MARKER_LIST")) {
            markerLists.push_back(std::make_unique<HkeMarkerList>(this));
            markerLists.back()->Import(tokenizer, context);
        } else {
            // Unlike the subspace loop, an unexpected keyword here ends the import.
            HkePrintLine("Unexpected token importing world");
            break;
        }
        tokenizer.ReadWord(current);
    }
    // The result of the import is whatever Pop returns.
    return context.Pop();
}

namespace {

// Elements counted over the subspaces in order: the total, and the one with
// a global index (null for an index out of range).
template <class Count>
int CountOver(const std::vector<std::unique_ptr<HkeSubspace>>& subspaces, Count count)
{
    int n = 0;
    // Calls the given member function on each subspace through a member pointer.
    for (const auto& s : subspaces)
        n += (s.get()->*count)();
    return n;
}

// Example: subspaces with 4 and 3 bodies and index 5 give body 1 of the second subspace.
template <class Element, class Count, class Get>
Element* FindOver(const std::vector<std::unique_ptr<HkeSubspace>>& subspaces, int index, Count count, Get get)
{
    if (index < 0)
        return nullptr;
    for (const auto& s : subspaces) {
        int n = (s.get()->*count)();
        if (index < n)
            return (s.get()->*get)(index);
        index -= n;
    }
    return nullptr;
}

} // namespace

int HkeWorld::GetRigidBodyCount() const
{
    return CountOver(subspaces, &HkeSubspace::GetRigidBodyCount);
}

HkeRigidBody* HkeWorld::GetRigidBody(int index) const
{
    return FindOver<HkeRigidBody>(subspaces, index, &HkeSubspace::GetRigidBodyCount, &HkeSubspace::GetRigidBody);
}

int HkeWorld::GetActionCount() const
{
    return CountOver(subspaces, &HkeSubspace::GetActionCount);
}

HkeAction* HkeWorld::GetAction(int index) const
{
    return FindOver<HkeAction>(subspaces, index, &HkeSubspace::GetActionCount, &HkeSubspace::GetAction);
}

int HkeWorld::GetConstraintCount() const
{
    return CountOver(subspaces, &HkeSubspace::GetConstraintCount);
}

HkeConstraint* HkeWorld::GetConstraint(int index) const
{
    return FindOver<HkeConstraint>(subspaces, index, &HkeSubspace::GetConstraintCount, &HkeSubspace::GetConstraint);
}

HkeGeometry* HkeWorld::FindGeometry(const char* geometryName) const
{
    // Exact, case-sensitive names; the first geometry with the name wins.
    for (const auto& g : geometries)
        if (std::string(g->GetName()) == geometryName)
            return g.get();
    return nullptr;
}

HkeMarker* HkeWorld::FindMarker(const char* markerName) const
{
    for (const auto& list : markerLists)
        if (HkeMarker* m = list->FindMarker(markerName))
            return m;
    return nullptr;
}

void HkeWorld::GetGravity(float out[3]) const
{
    // With no subspace, gravity defaults to (0, 0, -9.8) and tolerance to 0.1; otherwise both come
    // from the first subspace, the only one Import keeps.
    if (subspaces.empty()) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = -9.8f;
        return;
    }
    const float* g = subspaces[0]->GetGravity();
    out[0] = g[0];
    out[1] = g[1];
    out[2] = g[2];
}

float HkeWorld::GetTolerance() const
{
    return subspaces.empty() ? 0.1f : subspaces[0]->GetTolerance();
}
