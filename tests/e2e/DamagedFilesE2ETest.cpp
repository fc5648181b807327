// Data files that are there but damaged, as the administrator meets them:
// each is named on the console with why it cannot be used, and the server
// goes on with what it has (or ends, when it cannot run without it).
//
// Layouts read or made here (little-endian): a pack is a flag byte (1 for
// zlib entries), a u32 directory offset, the entries' data, then the
// directory; a zlib entry is deflate data followed by the u32 Adler-32 of
// the unpacked bytes. A waypoint-set file starts with its u32 waypoint count.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace {

std::string ReadTreeFile(const ServerProcess& server, const std::string& path)
{
    std::ifstream in(server.Root() + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t ReadU32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// In a pack of one compressed entry, the entry's zlib stream runs from byte
// 5 up to the directory; one byte of it is damaged.
enum class Damage { DeflateData, Checksum };

void DamagePackEntry(ServerProcess& server, const std::string& packPath, Damage damage)
{
    std::string pack = ReadTreeFile(server, packPath);
    ASSERT_GT(pack.size(), 5u);
    ASSERT_EQ(pack[0], 1) << "not a compressed pack";
    const size_t dataStart = 5;
    const size_t directory = ReadU32(pack, 1);
    ASSERT_GT(directory, dataStart + 16);
    ASSERT_LE(directory, pack.size());
    const size_t at = damage == Damage::Checksum ? directory - 1 : dataStart + (directory - dataStart) / 2;
    pack[at] = static_cast<char>(pack[at] ^ 0x5a);
    server.WriteFile(packPath, pack);
}

// An extra pack beside the data is mounted over the scripts pack: its one
// entry stands in for the configuration script.
TEST(DamagedFilesE2E, DamagedPackEntryIsNamedNotCalledMissing)
{
    const Damage damages[] = {Damage::DeflateData, Damage::Checksum};
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (Damage damage : damages) {
        servers.push_back(std::make_unique<ServerProcess>());
        ServerProcess& server = *servers.back();
        ASSERT_TRUE(server.WritePack("data/extra.dhm", "lscripts/main/cfg.lua", ServerProcess::LoaderText(), true));
        DamagePackEntry(server, "data/extra.dhm", damage);
        server.Start();
    }
    for (auto& server : servers) {
        // Without its configuration script the server cannot run.
        EXPECT_NE(server->WaitForExit(), -1) << server->Output();
        EXPECT_NE(server->Output().find("Pack damaged: ../data/extra.dhm: lscripts/main/cfg.lua"), std::string::npos)
            << server->Output();
        EXPECT_NE(server->Output().find("Script::DoFile error: Cannot read: ../Data/LScripts/Main/Cfg.lua"),
                  std::string::npos)
            << server->Output();
        EXPECT_EQ(server->Output().find("File not found: ../Data/LScripts/Main/Cfg.lua"), std::string::npos)
            << server->Output();
    }
}

// The level's navigation files beside it (loose files win over levels.pak).
// A waypoint-set file that ends after its count is cut short.
const std::string kLevel = "data/levels/dm_sacred/";
const std::string kShown = "../data/levels/dm_sacred/";

TEST(DamagedFilesE2E, DamagedNavigationFileIsNamedWithWhy)
{
    struct Case {
        const char* file;
        std::string bytes;
        const char* command;  // typed once the level runs, or empty
        const char* why;
    };
    const Case cases[] = {
        {"dm_sacred.wps", "", "", "the file is empty"},
        {"dm_sacred.wps", std::string("\x05\x00\x00\x00", 4), "", "its data is cut short or does not fit the format"},
        {"dm_sacred_zones.wpm", "", "nav zones\r", "the file is empty"},
    };
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (const Case& c : cases) {
        servers.push_back(std::make_unique<ServerProcess>());
        servers.back()->WriteFile(kLevel + c.file, c.bytes);
        servers.back()->Start();
    }
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerProcess& server = *servers[i];
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
        if (*c.command)
            server.Type(c.command);
        EXPECT_TRUE(server.WaitForOutput("Navigation file damaged: " + kShown + c.file + ": " + c.why))
            << server.Output();
        // The level goes on with its other navigation.
        server.Type("path\r");
        EXPECT_TRUE(server.WaitForOutput("Path from hall A to hall B by ")) << server.Output();
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    }
}

// The floors of the waypoint sets, cut to half: the sets stay in use.
TEST(DamagedFilesE2E, CutFloorsFileIsNamed)
{
    ServerProcess server;
    const std::string floors = ReadTreeFile(server, kLevel + "dm_sacred.fls");
    ASSERT_GT(floors.size(), 8u);
    server.WriteFile(kLevel + "dm_sacred.fls", floors.substr(0, floors.size() / 2));
    server.Start();
    EXPECT_TRUE(server.WaitForOutput("Navigation file damaged: " + kShown + "dm_sacred.fls: "
                                     "its data is cut short or does not fit the format"))
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
