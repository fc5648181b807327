/*
 * Tests IniFile parsing by handing text to Load through a ByteStream, so no file is needed for
 * most checks. The cases cover lower-casing of names, line and header rules, duplicate keys,
 * integer reading, overlong lines and SetValue. Loading by path goes through the MemoryFilesScope
 * path space. Saving writes to a real TempDir and is checked byte for byte before the output is
 * loaded back. A final fuzz pass loads prefixes of odd byte data and only requires that loading
 * returns with valid section names.
 */
#include "ByteStream.h"
#include "MemoryFiles.h"
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps the text in a ByteStream so Load parses it exactly as it would parse a file's bytes.
void LoadText(IniFile& ini, const std::string& text)
{
    ByteStream s(text);
    ini.Load(s);
}

// Reads the whole file into one string so Save's output can be compared exactly with the expected
// text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TempDir {
public:
    TempDir()
    {
        // Lower case: ini files are saved under lower-cased paths.
        static int serial = 0;
        // The pid keeps concurrent test processes apart, and the static serial keeps several
        // TempDirs in one process apart.
        path = "/tmp/inifile-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        // ADD_FAILURE instead of ASSERT, because a constructor cannot use a fatal assertion that
        // returns.
        if (mkdir(path.c_str(), 0755) != 0)
            ADD_FAILURE() << "could not create " << path;
    }
    ~TempDir()
    {
        std::error_code error;
        // The error_code overload is used so the destructor reports a failure instead of throwing.
        std::filesystem::remove_all(path, error);
        if (error)
            ADD_FAILURE() << "could not remove " << path << ": " << error.message();
    }
    std::string path;
};

} // namespace

TEST(IniFile, SectionsKeysAndValuesInLowerCase)
{
    IniFile ini;
    // The key before any header lands in a section named "<null>", which GetValue reaches with a
    // null section name.
    LoadText(ini, "Key = Some Value\n[General]\nSpeed=10\n");
    ASSERT_EQ(ini.SectionCount(), 2);
    EXPECT_STREQ(ini.SectionAt(0).name.c_str(), "<null>");
    EXPECT_STREQ(ini.SectionAt(1).name.c_str(), "general");
    EXPECT_STREQ(ini.GetValue(nullptr, "key"), "some value");
    EXPECT_STREQ(ini.GetValue("General", "SPEED"), "10");
    EXPECT_STREQ(ini.GetValue("GENERAL", "speed"), "10");
    // Lookups are per section: "key" lives in the <null> section, so asking for it in "general"
    // gives null.
    EXPECT_EQ(ini.GetValue("general", "key"), nullptr);
    EXPECT_EQ(ini.GetValue("missing", "speed"), nullptr);
    EXPECT_EQ(ini.GetValue("general", nullptr), nullptr);
}

TEST(IniFile, LineRules)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;   // null: the key is absent
    };
    // A null value means GetValue must return null, either because no value is stored or because
    // the line yields no such key.
    const Case cases[] = {
        { "name =\n", "name", nullptr },             // empty value
        { "= 5\n", "", nullptr },                     // empty key
        { "   // comment = 1\n", "// comment", nullptr },
        { "key = a // b\n", "key", "a // b" },
        { "\t key \t=\t value \t\r\n", "key", "value" },
        { "novalue\n", "novalue", nullptr },
        { "a=b=c\n", "a", "b=c" },
        { "last=line", "last", "line" },              // no line end at the end of data
        { "cr=only\rnext=x\n", "cr", "only" },        // a CR ends the line and takes the byte after it
    };
    for (const Case& c : cases) {
        IniFile ini;
        LoadText(ini, c.text);
        const char* got = ini.GetValue(nullptr, c.key);
        if (c.value)
            EXPECT_STREQ(got, c.value) << c.text;
        else
            EXPECT_EQ(got, nullptr) << c.text;
    }
    IniFile ini;
    LoadText(ini, "cr=only\rnext=x\n");
    // The byte after a CR is taken as part of the line end, so "next=x" loses its 'n' and is
    // stored under "ext".
    EXPECT_STREQ(ini.GetValue(nullptr, "ext"), "x");
}

TEST(IniFile, HeadersDifferingOnlyByCaseAreOneSection)
{
    IniFile ini;
    // "[]" keeps the current section, "[SEC]" rejoins "[Sec]" with its trailing text ignored, and
    // "[other" opens "other". There are two sections because no key comes before the first header,
    // so no <null> section is made.
    LoadText(ini, "[Sec]\na=1\n[]\nb=2\n[SEC] trailing text\nc=3\n[other\nd=4\n");
    ASSERT_EQ(ini.SectionCount(), 2);
    EXPECT_STREQ(ini.GetValue("sec", "a"), "1");
    EXPECT_STREQ(ini.GetValue("sec", "b"), "2");   // an empty header keeps the section
    EXPECT_STREQ(ini.GetValue("sec", "c"), "3");
    EXPECT_STREQ(ini.GetValue("other", "d"), "4");  // a header may lack its ']'
}

TEST(IniFile, DuplicateKeysKeepBothEntries)
{
    IniFile ini;
    LoadText(ini, "[s]\nk=first\nk=second\n");
    // GetValue returns the later entry, while both entries stay in the section.
    EXPECT_STREQ(ini.GetValue("s", "k"), "second");
    EXPECT_EQ(ini.SectionAt(0).keys.EntryCount(), 2);
}

TEST(IniFile, GetInt)
{
    IniFile ini;
    // Only leading digits count: "12abc" gives 12, while "x" and a missing key both give 0.
    LoadText(ini, "a=12abc\nb=-7\nc=x\n");
    EXPECT_EQ(ini.GetInt(nullptr, "a"), 12);
    EXPECT_EQ(ini.GetInt(nullptr, "b"), -7);
    EXPECT_EQ(ini.GetInt(nullptr, "c"), 0);
    EXPECT_EQ(ini.GetInt(nullptr, "missing"), 0);
}

TEST(IniFile, OverlongLinesAreDroppedAndReadingGoesOn)
{
    IniFile ini;
    const std::string longValue(1500, 'v');
    // "exact=" plus 1017 characters makes a 1023-character line, which is dropped. Below, "k="
    // plus 1020 makes 1022, which is kept, so the limit lies between those lengths. Lines after a
    // dropped one still parse.
    LoadText(ini, "a=1\nlong=" + longValue + "\nb=2\nexact=" + std::string(1017, 'w') + "\nc=3\n");
    EXPECT_STREQ(ini.GetValue(nullptr, "a"), "1");
    EXPECT_EQ(ini.GetValue(nullptr, "long"), nullptr);
    EXPECT_STREQ(ini.GetValue(nullptr, "b"), "2");
    EXPECT_EQ(ini.GetValue(nullptr, "exact"), nullptr);   // 1023 characters: too long for the reader
    EXPECT_STREQ(ini.GetValue(nullptr, "c"), "3");

    IniFile fits;
    LoadText(fits, "k=" + std::string(1020, 'z') + "\n");   // 1022 characters
    ASSERT_NE(fits.GetValue(nullptr, "k"), nullptr);
    EXPECT_EQ(strlen(fits.GetValue(nullptr, "k")), 1020u);
}

TEST(IniFile, SetValueAppendsSectionsAndEntries)
{
    IniFile ini;
    // A second SetValue on the same key appends an entry rather than replacing it, which gives the
    // count of 2 below.
    ini.SetValue("emitter", "rate", "5");
    ini.SetValue("emitter", "rate", "6");
    ini.SetValue("other", "x", "y");
    ASSERT_EQ(ini.SectionCount(), 2);
    EXPECT_STREQ(ini.GetValue("emitter", "rate"), "6");
    EXPECT_EQ(ini.SectionAt(0).keys.EntryCount(), 2);
}

TEST(IniFile, LoadOpensThroughThePathSpace)
{
    MemoryFilesScope files;
    const std::string text = "[a]\nk=v\n";
    // Load by path goes through the data-file opener, so this map entry stands in for the disk.
    MemoryFiles()["../data/scripts/decals/blood.ini"] = std::vector<uint8_t>(text.begin(), text.end());
    IniFile ini;
    EXPECT_TRUE(ini.Load("../data/scripts/decals/blood.ini"));
    EXPECT_STREQ(ini.GetValue("a", "k"), "v");

    IniFile missing;
    EXPECT_FALSE(missing.Load(String("../data/none.ini")));
    // A failed load leaves no sections behind.
    EXPECT_EQ(missing.SectionCount(), 0);
}

TEST(IniFile, SaveWritesEverySectionAndRoundTrips)
{
    TempDir dir;
    IniFile ini;
    // The expected text shows lower-cased names, "key = value" lines and a blank line after each
    // section. The key-less [Empty] section does not appear in the output.
    LoadText(ini, "top = 1\n[General]\nSpeed = 10\nspeed = 20\nName = A B\n[Empty]\n[Other]\nx=y\n");
    const std::string path = dir.path + "/out.ini";
    ASSERT_TRUE(ini.Save(path.c_str()));
    const std::string expected =
        "[<null>]\ntop = 1\n\n"
        "[general]\nspeed = 10\nspeed = 20\nname = a b\n\n"
        "[other]\nx = y\n\n";
    EXPECT_EQ(ReadFile(path), expected);

    // Read back through the path space: same sections, both entries of the duplicate key.
    MemoryFilesScope files;
    MemoryFiles()["saved.ini"] = std::vector<uint8_t>(expected.begin(), expected.end());
    IniFile back;
    ASSERT_TRUE(back.Load("saved.ini"));
    // The three sections are <null>, general and other; general holds speed, speed and name in
    // file order.
    ASSERT_EQ(back.SectionCount(), 3);
    EXPECT_STREQ(back.GetValue("general", "speed"), "20");
    ASSERT_EQ(back.SectionAt(1).keys.EntryCount(), 3);
    EXPECT_STREQ(back.SectionAt(1).keys.EntryAt(0).value.c_str(), "10");
    EXPECT_STREQ(back.SectionAt(1).keys.EntryAt(1).value.c_str(), "20");

    const std::string again = dir.path + "/again.ini";
    ASSERT_TRUE(back.Save(String(again.c_str())));
    EXPECT_EQ(ReadFile(again), expected);
}

TEST(IniFile, SaveFailsWhenTheFileCannotBeWritten)
{
    IniFile ini;
    ini.SetValue("s", "k", "v");
    EXPECT_FALSE(ini.Save("/nonexistent-dir/x.ini"));
    // /dev/full accepts the open but fails the writes, so Save must notice write errors, not only
    // open errors.
    EXPECT_FALSE(ini.Save("/dev/full"));   // opens, but nothing reaches the disk
}

TEST(IniFile, ArbitraryBytesParseWithoutFault)
{
    std::string all;
    // Since 37 is odd, c*37 mod 256 visits every byte value once per round, and each round starts
    // at another offset. For example, round 0 maps c=1 to 37.
    for (int round = 0; round < 8; ++round)
        for (int c = 0; c < 256; ++c)
            all.push_back(char((c * 37 + round * 11) & 0xFF));
    const std::string sample = "[a]\r\nk = v\r\n[\n=\n[[]]=x\n" + std::string(2000, '=') + "\nq=\0w\n";
    for (const std::string& text : { all, sample, std::string(5000, '['), std::string(3000, '\r') }) {
        // Steps of 97 cut the inputs mid-line, mid-header and mid-CRLF.
        for (size_t cut = 0; cut <= text.size(); cut += 97) {
            IniFile ini;
            LoadText(ini, text.substr(0, cut));
            // The only check is that loading returns and every section name gives a non-null
            // string.
            for (int i = 0; i < ini.SectionCount(); ++i)
                ASSERT_NE(ini.SectionAt(i).name.c_str(), nullptr);
        }
    }
}
