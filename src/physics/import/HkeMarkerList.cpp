/*
 * Reads marker lists: a named list followed by BEGIN_MARKER blocks, until some other word ends it.
 * Each marker block gives a name, a TRANSLATION vector and a ROTATION quaternion, which become one
 * kit transform. Both classes give each new object a default name from their own counter, which
 * starts at 1, before the file's name replaces it.
 */
#include "physics/import/HkeMarkerList.h"

#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeTokenizer.h"

#include <string>

int HkeMarker::instanceCount = 1;
int HkeMarkerList::instanceCount = 1;

HkeMarker::HkeMarker()
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

void HkeMarker::Import(HkeTokenizer& tokenizer)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    float t[3];
    tokenizer.Expect("TRANSLATION");
    tokenizer.ReadVector(t);
    HkeQuaternion q;
    tokenizer.Expect("ROTATION");
    tokenizer.ReadRotation(q);
    transform = KitTransform::FromQuaternion(q.x, q.y, q.z, q.w, Vector3(t[0], t[1], t[2]));
    tokenizer.Expect("END_MARKER");
}

HkeMarkerList::HkeMarkerList(HkeWorld* /*parent*/)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

void HkeMarkerList::Import(HkeTokenizer& tokenizer, HkeErrorContext& /*context*/)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    for (;;) {
        tokenizer.ReadWord(current);
        // Any word other than BEGIN_MARKER ends the loop, and it stays in current for the end
        // check.
        if (!current.Is("BEGIN_MARKER"))
            break;
        auto marker = std::make_unique<HkeMarker>();
        marker->Import(tokenizer);
        markers.push_back(std::move(marker));
    }
    // A wrong end word is only printed; the markers already read are kept.
    if (!current.Is("END_MARKER_LIST"))
        HkePrintLine("Unexpected token. END_MARKER_LIST was expected");
}

HkeMarker* HkeMarkerList::FindMarker(const char* markerName) const
{
    // A linear scan by exact name; when names repeat, the first marker in file order wins.
    for (const auto& m : markers)
        if (std::string(m->GetName()) == markerName)
            return m.get();
    return nullptr;
}
