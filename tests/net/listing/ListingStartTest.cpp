// The start of the listing on a real manager, sockets and scripts: what the
// reporting start is handed and when, that NAT cookies are taken only with
// reporting and the second listing starts after it in any case, and the game
// key, which each use builds anew and no file of the server holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "net/NetManagerFixture.h"
#include "net/listing/ListingGameKey.h"
#include "net/listing/RecordingServerListing.h"

namespace {

RecordingServerListing* gRecording = nullptr;

int NoteScriptKeys(lua_State*)
{
    gRecording->events.push_back("scripts");
    return 0;
}

class ListingStartTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        gScript.DoString("%s", kNetTestScripts);
        gRecording = &listing;
        gScript.RegisterFunction("NoteScriptKeys", NoteScriptKeys);
        Run("function Game_SetupCustomGameSpyVariables() NoteScriptKeys() end");
        gEngine = &engine;
    }
    void TearDown() override
    {
        manager.reset();
        gEngine = nullptr;
        gRecording = nullptr;
        ScriptFixture::TearDown();
    }

    void StartServer(bool masterAvailable)
    {
        engine.masterServerAvailable = masterAvailable ? 1 : 0;
        manager.reset(new ClockedNetManager());
        ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String("127.0.0.1"), FindFreeUdpPort()));
    }

    static bool IsKeyText(const std::string& key)
    {
        return key.size() == ListingGameKey::kLength &&
               std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    }

    RecordingServerListing listing;
    Engine engine;
    std::unique_ptr<ClockedNetManager> manager;
};

TEST_F(ListingStartTest, ReportingStartsAfterTheKeysAndBeforeNatCookiesAndTheSecondListing)
{
    const std::vector<std::string> reported = {"key 100 max_spectators", "key 101 passworded", "key 102 DHTVProxy",
                                               "scripts", "report duskhammer"};
    struct Case {
        const char* name;
        bool masterAvailable;
        int result;
        std::vector<std::string> events;
        uint8_t reporting;
        bool natUp;
        const char* notice; // the last notice the scripts heard, "" for none
    } cases[] = {
        {"reporting starts", true, 0, reported, 1, true, ""},
        {"reporting fails", true, 3, reported, 0, true,
         "0:GameSpy Init Error: a DNS lookup (for the master server) failed\nGameSpy inactive!\n"},
        {"no master list", false, 0, {}, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listing.events.clear();
        listing.forcedResult = c.result;
        Run("Notices = {}");
        StartServer(c.masterAvailable);
        EXPECT_EQ(listing.events, c.events);
        EXPECT_EQ(manager->reportingActive, c.reporting);
        // Cookies come with the reporting: without it there is nobody to
        // take them from.
        EXPECT_EQ(manager->natNegotiation != nullptr, c.natUp);
        EXPECT_NE(manager->aseActive, 0);
        int notices = Global("Notices").GetN();
        EXPECT_EQ(notices == 0 ? "" : Global("Notices").GetIndex(notices).ToString(), std::string(c.notice));
    }
}

// The same key reaches the reporting start and a client's server-browsing
// object, with the game name.
TEST_F(ListingStartTest, TheGameKeyGoesWithTheGameNameToReportingAndBrowsing)
{
    StartServer(true);
    ClockedNetManager client;
    ListedServerEntry entry;
    entry.publicAddress = NetAddress(0x0500007F, 4000);
    entry.hasPrivateAddress = true;
    entry.acceptsDirectConnections = true;
    ASSERT_TRUE(client.ConnectThroughNatNegotiation(entry, String(""), false));
    ASSERT_EQ(listing.keys.size(), 2u);
    EXPECT_EQ(listing.events.back(), "browser duskhammer duskhammer 0 10 1");
    EXPECT_TRUE(IsKeyText(listing.keys[0])) << "key of " << listing.keys[0].size() << " characters";
    EXPECT_EQ(listing.keys[0], listing.keys[1]);
    EXPECT_EQ(ListingGameKey().Text(), listing.keys[0]);
}

TEST(ListingGameKey, TheBufferIsWipedWhenTheUseEnds)
{
    alignas(ListingGameKey) unsigned char storage[sizeof(ListingGameKey)];
    ListingGameKey* key = new (storage) ListingGameKey();
    ASSERT_EQ(std::string(key->Text()).size(), ListingGameKey::kLength);
    key->~ListingGameKey();
    EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](unsigned char c) { return c == 0; }));
}

// The server program holds the game name as text; the key is built from its
// characters at each use, so its six characters never stand together.
TEST(ListingGameKey, TheServerProgramHoldsTheGameNameButNotTheKey)
{
    const char* build = std::getenv("ENGINE_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "run through CTest, which names the build tree";
    std::filesystem::path program = std::filesystem::path(build) / "game/Bin/dedserver";
    std::ifstream in(program, std::ios::binary);
    ASSERT_TRUE(in) << program;
    std::string bytes(std::filesystem::file_size(program), '\0');
    ASSERT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    EXPECT_NE(bytes.find("duskhammer"), std::string::npos);
    ListingGameKey key;
    EXPECT_EQ(bytes.find(key.Text()), std::string::npos);
}

} // namespace
