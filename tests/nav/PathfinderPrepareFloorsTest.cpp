#include "WpmFixture.h"

#include "core/LogFile.h"
#include "core/LogObserver.h"
#include "nav/FloorSet.h"

#include <cstdlib>

namespace {

std::vector<std::string> gLogged;

void Keep(const LogFile&, const char* text)
{
    gLogged.push_back(text);
}

// Preparing floors reports its start, its end and the seconds it took, and
// gives every zone a floor set: the default zone in a World without zones,
// one zone per World zone (created when there are none) otherwise.
TEST(PathfinderPrepareFloors, ReportsStartEndAndTimeAroundTheFloorsOfEveryZone)
{
    for (const std::vector<std::string>& names : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
        SCOPED_TRACE(names.size());
        ZoneWorld zw{names};
        Pathfinder pf{zw.world};
        gLogged.clear();
        SetLogObserver(Keep);
        pf.PrepareFloors();
        SetLogObserver(nullptr);

        ASSERT_EQ(gLogged.size(), 3u);
        EXPECT_EQ(gLogged[0], "Prepare Floors: start\n");
        EXPECT_EQ(gLogged[1], "Prepare Floors: end\n");
        const std::string prefix = "Prepare Floors time: ";
        ASSERT_EQ(gLogged[2].rfind(prefix, 0), 0u) << gLogged[2];
        char* end = nullptr;
        const double seconds = std::strtod(gLogged[2].c_str() + prefix.size(), &end);
        EXPECT_STREQ(end, "\n");
        EXPECT_GE(seconds, 0.0);
        EXPECT_LT(seconds, 60.0);

        ASSERT_EQ(pf.zoneCount, int(names.size()));
        if (names.empty()) {
            EXPECT_NE(pf.defaultZone.floorSet, nullptr);
        } else {
            EXPECT_EQ(pf.defaultZone.floorSet, nullptr);
            for (int i = 0; i < pf.zoneCount; i++)
                EXPECT_NE(pf.zones[i].floorSet, nullptr) << i;
        }
    }
}

} // namespace
