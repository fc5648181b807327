#include "core/LogFile.h"
#include "core/LogObserver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    const LogFile* log;
    std::string text;
};
std::vector<Seen> gSeen;

void Record(const LogFile& log, const char* text)
{
    gSeen.push_back({&log, text});
}

// Logs write nothing; an installed observer sees each text formatted, with
// the log it was handed to, and nothing once it is removed.
TEST(LogObserver, SeesFormattedTextsOnlyWhileInstalled)
{
    LogFile other;
    gSeen.clear();
    gLog.Printf("before %d\n", 1);
    SetLogObserver(Record);
    const std::string longText(5000, 'x');
    gLog.Printf("Material[%d]: %s\n", 3, "stone");
    other.PrintBox("%s", longText.c_str());
    SetLogObserver(nullptr);
    gLog.Printf("after\n");
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].log, &gLog);
    EXPECT_EQ(gSeen[0].text, "Material[3]: stone\n");
    EXPECT_EQ(gSeen[1].log, &other);
    EXPECT_EQ(gSeen[1].text, longText);
}

}
