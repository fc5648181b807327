/*
 * Checks the CRC routine, the HashMap whose buckets come from it, and the ClassRegistry. CrcString
 * is compared with fixed values and with the cksum program run on a temporary file. The HashMap
 * tests check bucket choice and that entries with a repeated key stack, with the newest found
 * first. They also check that freed entry indices are reused last freed first, and that chains
 * survive removals in any position.
 */
#include "core/ClassRegistry.h"
#include "core/Crc.h"
#include "core/HashMap.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Compares a few fixed entries of the global table.
TEST(Crc, TableIsTheMsbFirstTableOfTheCksumPolynomial)
{
    EXPECT_EQ(gCrcTable[0], 0x00000000u);
    EXPECT_EQ(gCrcTable[1], 0x04C11DB7u);
    EXPECT_EQ(gCrcTable[2], 0x09823B6Eu);
    EXPECT_EQ(gCrcTable[128], 0x690CE0EEu);
    EXPECT_EQ(gCrcTable[255], 0xB1F740B4u);
}

TEST(Crc, CrcStringMatchesCksumValues)
{
    // Values printed by coreutils cksum for the same bytes.
    struct Case { std::string text; uint32_t crc; };
    const Case cases[] = {
        { "", 4294967295u },
        { "a", 1220704766u },
        { "abc", 1219131554u },
        { "123456789", 0x377A6011u },
        { "The quick brown fox jumps over the lazy dog", 2074844392u },
        { "Zone", 3581049021u },
        { "WorldMesh", 4253009046u },
        { "AnimatedMeshMatPal", 2206862584u },
        { std::string(300, 'x'), 3786917833u },     // two length bytes
        { std::string(70000, 'y'), 1444498386u },   // three length bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrcString(c.text.c_str()), c.crc) << c.text.size();
    EXPECT_EQ(CrcString(nullptr), 0xFFFFFFFFu);
}

// Asks the cksum program itself.
uint32_t CksumOf(const std::string& text)
{
    // mkstemp replaces the X's with a unique name and opens the file. On failure the function
    // returns 0, which makes the comparison fail rather than skip.
    char path[] = "/tmp/crc_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    FILE* f = fdopen(fd, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    RunOptions options;
    options.captureOutput = true;
    const ProgramRun cksum = RunProgram("cksum", {path}, options);
    unsigned long value = 0;
    // A nonzero exit status or output without a leading number also gives 0.
    if (cksum.status != 0 || sscanf(cksum.output.c_str(), "%lu", &value) != 1)
        value = 0;
    remove(path);
    return static_cast<uint32_t>(value);
}

TEST(Crc, CrcStringAgreesWithTheCksumCommand)
{
    std::string bytes;
    for (int i = 1; i < 256; i++)
        bytes += static_cast<char>(i);
    // Inputs cover every nonzero byte value, high-bit bytes and a 65536-byte run. Zero is left out
    // because CrcString takes a C string, which ends at the first zero byte.
    for (const std::string& text : { std::string("pack/Entry.TXT"), bytes, std::string(256, '\x80'),
                                     std::string(65536, 'z') })
        EXPECT_EQ(CrcString(text.c_str()), CksumOf(text)) << text.size();
}

TEST(HashMap, EmptyKeyLandsInTheLastBucket)
{
    EXPECT_EQ((HashMap<String, int, 16>::Bucket(String(""))), 15u);
    EXPECT_EQ((HashMap<String, int, 16>::Bucket(String())), 15u);
    EXPECT_EQ((HashMap<String, int, 65536>::Bucket(String(""))), 65535u);
    // The bucket is the CRC masked by the bucket count minus one; with 64 buckets that keeps the
    // low six bits.
    EXPECT_EQ((HashMap<String, int, 64>::Bucket(String("123456789"))), 0x377A6011u & 63);
}

TEST(HashMap, SetAddsAndTheNewestEntryWins)
{
    HashMap<String, int, 16> map;
    EXPECT_EQ(map.Find(String("k")), nullptr);
    *map.Set(String("k")) = 1;
    *map.Set(String("other")) = 7;
    *map.Set(String("k")) = 2;
    // Set always adds a new entry, even for a key already present, so "k" is counted twice.
    EXPECT_EQ(map.EntryCount(), 3);
    ASSERT_NE(map.Find(String("k")), nullptr);
    EXPECT_EQ(*map.Find(String("k")), 2);

    // Remove takes away only the newest "k", which uncovers the older value 1. Removing a key that
    // is absent changes nothing.
    map.Remove(String("k"));
    ASSERT_NE(map.Find(String("k")), nullptr);
    EXPECT_EQ(*map.Find(String("k")), 1);
    map.Remove(String("k"));
    EXPECT_EQ(map.Find(String("k")), nullptr);
    map.Remove(String("k"));
    EXPECT_EQ(*map.Find(String("other")), 7);
}

TEST(HashMap, KeysCompareAsStrings)
{
    HashMap<String, int, 16> map;
    *map.Set(String("")) = 1;
    EXPECT_EQ(map.Find(String()), nullptr);  // same bucket, unequal key
    *map.Set(String()) = 2;
    EXPECT_EQ(*map.Find(String("")), 1);
    EXPECT_EQ(*map.Find(String()), 2);
    EXPECT_EQ(map.Find(String("K")), nullptr);
}

TEST(HashMap, RemoveFreesIndicesForReuseLastInFirstOut)
{
    HashMap<String, int, 16> map;
    for (int i = 0; i < 5; i++)
        *map.Set(Format("key%d", i)) = i;
    map.Remove(String("key1"));
    map.Remove(String("key3"));
    *map.Set(String("new")) = 10;
    // Removing key1 and then key3 frees indices 1 and 3. The next Set reuses 3, the one freed
    // last, then 1. After that an index is appended, bringing the count to 6.
    EXPECT_EQ(map.EntryCount(), 5);
    EXPECT_STREQ(map.EntryAt(3).key.c_str(), "new");
    *map.Set(String("newer")) = 11;
    EXPECT_STREQ(map.EntryAt(1).key.c_str(), "newer");
    *map.Set(String("newest")) = 12;
    EXPECT_EQ(map.EntryCount(), 6);
    for (int i : { 0, 2, 4 })
        EXPECT_EQ(*map.Find(Format("key%d", i)), i);
    EXPECT_EQ(*map.Find(String("new")), 10);
    EXPECT_EQ(*map.Find(String("newer")), 11);
    EXPECT_EQ(*map.Find(String("newest")), 12);
}

TEST(HashMap, RemoveInTheMiddleOfAChainKeepsTheRest)
{
    // One bucket: every key shares the chain.
    HashMap<String, int, 1> map;
    for (int i = 0; i < 6; i++)
        *map.Set(Format("%d", i)) = i;
    map.Remove(String("3"));
    map.Remove(String("0"));
    map.Remove(String("5"));
    for (int i : { 1, 2, 4 })
        EXPECT_EQ(*map.Find(Format("%d", i)), i);
    for (int i : { 0, 3, 5 })
        EXPECT_EQ(map.Find(Format("%d", i)), nullptr);
}

TEST(HashMap, SetValueOverwritesEveryEntryOfTheKey)
{
    HashMap<String, String, 16> map;
    *map.Set(String("a")) = String("old");
    *map.Set(String("a")) = String("older");
    *map.Set(String("b")) = String("keep");
    // SetValue writes to every entry of the key, both "a" entries. For a key that is absent it
    // adds nothing, so the count stays 3.
    map.SetValue(String("a"), String("v"));
    map.SetValue(String("missing"), String("v"));
    EXPECT_EQ(map.EntryCount(), 3);
    EXPECT_STREQ(map.EntryAt(0).value.c_str(), "v");
    EXPECT_STREQ(map.EntryAt(1).value.c_str(), "v");
    EXPECT_STREQ(map.Find(String("b"))->c_str(), "keep");
}

TEST(HashMap, PointerKeysHashByValue)
{
    int objects[40];
    HashMap<int*, uint16_t, 256> map;
    for (int i = 0; i < 40; i++)
        *map.Set(&objects[i]) = static_cast<uint16_t>(i);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(*map.Find(&objects[i]), i);
    // Pointer keys hash by address value: 0x1234 in 256 buckets lands in bucket 0x34.
    EXPECT_EQ((HashMap<int*, int, 256>::Bucket(reinterpret_cast<int*>(0x1234))), 0x34u);
    // Clear empties the map, and the map stays usable for new entries.
    map.Clear();
    EXPECT_EQ(map.EntryCount(), 0);
    EXPECT_EQ(map.Find(&objects[0]), nullptr);
    *map.Set(&objects[0]) = 5;
    EXPECT_EQ(*map.Find(&objects[0]), 5);
}

TEST(HashMap, ManyKeysInAWideMap)
{
    auto map = std::make_unique<HashMap<String, int, 65536>>();
    for (int i = 0; i < 5000; i++)
        *map->Set(Format("textures/wall%04d.dds", i)) = i;
    // Every seventh of the 5000 keys is looked up, and a key never added must not be found.
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(*map->Find(Format("textures/wall%04d.dds", i)), i);
    EXPECT_EQ(map->Find(String("textures/wall5000.dds")), nullptr);
}

} // namespace

namespace {

// The registry only hands the creators' pointers on: sentinels will do.
int gCreated = 0;
char gFirst, gSecond;
Object* CreateFirst() { gCreated++; return reinterpret_cast<Object*>(&gFirst); }
Object* CreateSecond() { gCreated++; return reinterpret_cast<Object*>(&gSecond); }

// A second Register under the same name replaces the first creator.
TEST(ClassRegistry, CreatesByNameAndTheLaterRegistrationWins)
{
    ClassRegistry registry;
    registry.Register(String("Thing"), CreateFirst);
    EXPECT_EQ(registry.Create(String("Thing")), reinterpret_cast<Object*>(&gFirst));
    registry.Register(String("Thing"), CreateSecond);
    EXPECT_EQ(registry.Create(String("Thing")), reinterpret_cast<Object*>(&gSecond));

    gCreated = 0;
    // Lookup is case-sensitive. Unknown and empty names return null without calling any creator,
    // so gCreated stays 0.
    EXPECT_EQ(registry.Create(String("thing")), nullptr);
    EXPECT_EQ(registry.Create(String()), nullptr);
    EXPECT_EQ(gCreated, 0);
}

TEST(ClassRegistry, ProcessWideRegistryIsOne)
{
    // GetClassRegistry returns the same object on every call, so a registration through one call
    // is seen by the next.
    EXPECT_EQ(&GetClassRegistry(), &GetClassRegistry());
    GetClassRegistry().Register(String("CoreTestsThing"), CreateFirst);
    EXPECT_EQ(GetClassRegistry().Create(String("CoreTestsThing")), reinterpret_cast<Object*>(&gFirst));
}

} // namespace
