#pragma once

// The WPT and PATH tests: a script state over an Engine and World (the
// binding fixture) and level files in a temporary directory, written byte by
// byte from the file layouts.

#include "bindings/BindingFixture.h"
#include "nav/WorldNavigation.h"
#include "nav/WpsFileWriter.h"

#include <fstream>
#include <string>

class WptFixture : public BindingFixture {
protected:
    WaypointSetGraph& Graph() { return NavigationOf(world).graph; }

    std::string PathOf(const std::string& name) const { return dir.path + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Writes <base>.wps and loads it through WPT.Load of "<base>.wpm".
    void LoadLevel(const std::string& wps, const std::string& base = "level")
    {
        Write(base + ".wps", wps);
        Run(("WPT.Load('" + PathOf(base) + ".wpm')").c_str());
    }

    // Runs a chunk and returns what it printed on standard error.
    std::string StderrOf(const std::string& chunk)
    {
        testing::internal::CaptureStderr();
        Run(chunk.c_str());
        return testing::internal::GetCapturedStderr();
    }

    TempDir dir;
};

// Three waypoints of one set, in x order, edges of 10: (0,0,0) - (10,0,0) -
// (16,0,8).
inline std::string OneSetL()
{
    return WpsFileBytes({{0, 0, 0, 0}, {10, 0, 0, 0}, {16, 0, 8, 0}}, {{0, 1}, {1, 2}});
}

// Two sets of two waypoints on the x axis, joined by one edge (1 - 2).
inline std::string TwoSetsOneLink()
{
    return WpsFileBytes({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 1}, {30, 0, 0, 1}}, {{0, 1}, {1, 2}, {2, 3}});
}

// Two waypoints 1000 apart joined by one edge.
inline std::string LongEdge()
{
    return WpsFileBytes({{0, 0, 0, 0}, {1000, 0, 0, 0}}, {{0, 1}});
}
