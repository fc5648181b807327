#pragma once

#include <cstdint>

// What a level mesh becomes, read from its name and flags.
struct LevelMeshClass {
    enum Kind {
        SKIPPED,     // no collision and not water, or a decal with a network
        MOVABLE,     // a physics object ("phys"): convex kind 7 or concave 8
        FIXED,       // a fixed body of the level
        STATDEST,    // a fixed body standing for a destructible group
    };
    Kind kind = SKIPPED;
    int objectKind = 0;      // MOVABLE: 7 or 8
    bool debris = false;     // MOVABLE "physdest": waits for its group
    bool pinned = false;     // MOVABLE "pinned": a group held by a fixed body
    bool autodelete = false; // MOVABLE: debris listener on the body
    int group = 1;           // FIXED: collision group
    bool noTrace = false;    // FIXED: excluded from line traces

    // Substring tests on the name, case-sensitive.
    static LevelMeshClass Classify(const char* name, uint32_t flags, bool haveNetwork);
};
