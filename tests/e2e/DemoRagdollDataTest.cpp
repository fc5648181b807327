// The demo's ragdoll files as the build lays them out in game/data/models/:
// the player's scene file and parameter file name the same bodies, one per
// skinned bone of the player model; the multiplayer model is a copy of the
// player; and the checksum built into the server is that of the copy's scene
// file, taken here in the POSIX cksum form on its own.
#include <gtest/gtest.h>

#include "physics/RagdollIntegrity.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path ModelsDir()
{
    const char* build = std::getenv("ENGINE_BUILD_DIR");
    return fs::path(build && *build ? build : ENGINE_BUILD_DIR_DEFAULT) / "game/data/models";
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CRC-32 (polynomial 0x04C11DB7, most significant bit first) over the bytes
// and then the length's bytes, lowest first, complemented.
uint32_t PosixCksum(const std::string& bytes)
{
    uint32_t crc = 0;
    auto step = [&crc](uint8_t b) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    };
    for (char c : bytes)
        step(static_cast<uint8_t>(c));
    for (uint64_t n = bytes.size(); n; n >>= 8)
        step(static_cast<uint8_t>(n & 0xff));
    return ~crc;
}

// The words after each occurrence of the keyword, in order.
std::vector<std::string> WordsAfter(const std::string& text, const std::string& keyword)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (word == keyword && in >> word)
            words.push_back(word);
    return words;
}

std::vector<std::string> IniSections(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            names.push_back(line.substr(1, line.size() - 2));
    return names;
}

const std::vector<std::string> kSkinnedBones = {"pelvis", "spine", "head", "leg_l", "leg_r"};

} // namespace

TEST(DemoRagdollData, CksumFormOfTheChecker)
{
    EXPECT_EQ(PosixCksum(""), 4294967295u);
    EXPECT_EQ(PosixCksum("123456789"), 930766865u);
}

TEST(DemoRagdollData, SceneAndParametersNameThePlayersBones)
{
    const std::string scene = FileBytes(ModelsDir() / "player.hke");
    const std::string ini = FileBytes(ModelsDir() / "player.rde");
    ASSERT_FALSE(scene.empty());
    ASSERT_FALSE(ini.empty());
    EXPECT_EQ(WordsAfter(scene, "BEGIN_RIGID_BODY"), kSkinnedBones);
    EXPECT_EQ(IniSections(ini), kSkinnedBones);
    // Every body carries all five parameters, the mass a positive one (-1
    // would keep the scene file's).
    for (const char* key : {"Mass", "LinearDamping", "AngularDamping", "Friction", "Restitution"})
        EXPECT_EQ(WordsAfter(ini, key).size(), kSkinnedBones.size()) << key;
    std::istringstream lines(ini);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Mass = ", 0) == 0) {
            EXPECT_GT(std::atof(line.c_str() + 7), 0.0) << line;
        }
    }
    // The joints: a constraint per body below the pelvis.
    EXPECT_EQ(WordsAfter(scene, "BEGIN_CONSTRAINT").size(), kSkinnedBones.size() - 1);
}

TEST(DemoRagdollData, MultiplayerModelIsTheCheckedCopyOfThePlayer)
{
    for (const char* extension : {".hke", ".rde", ".dhmdl"}) {
        SCOPED_TRACE(extension);
        const std::string original = FileBytes(ModelsDir() / (std::string("player") + extension));
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(FileBytes(ModelsDir() / (std::string("mp-model-player") + extension)), original);
    }
    EXPECT_TRUE(kRagdollModelFileKnown);
    EXPECT_EQ(kRagdollModelFileCrc, PosixCksum(FileBytes(ModelsDir() / "mp-model-player.hke")));
}
