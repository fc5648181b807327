/*
 * Tests socket-free connection helpers by calling them directly with fixed inputs. It covers the
 * password answer derived from a challenge, the check that scripts come only from a packed archive
 * and its checksum, the id pool's delayed reuse of freed ids, host-address parsing, and a rate
 * limiter with a per-source and a total budget. The checksum test makes its own data directory
 * under /tmp and removes it afterwards.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "net/manager/ConnectionCredentials.h"
#include "net/channel/IdPool.h"
#include "net/manager/NetManager.h"
#include "net/listing/RateLimiter.h"

namespace {

std::string Str(const String& s)
{
    // Turns a String into std::string so EXPECT_EQ compares text.
    return s.Text();
}

// A data directory of its own under the system's temporary directory.
class TempDataDir {
public:
    TempDataDir()
    {
        // Capitals in the directory, as given by the caller; the file names
        // below it are the game's lower-case ones.
        static int counter = 0;
        // The process id keeps parallel test runs apart, and the counter keeps instances in one
        // process apart. The destructor removes the whole tree.
        path = "/tmp/NetCred_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        std::filesystem::create_directories(path);
    }
    ~TempDataDir() { std::filesystem::remove_all(path); }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next check reads it.
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    std::string path;
};

} // namespace

// For a fixed challenge the answer is its own inverse: answering the answer gives back the
// password. The answer keeps the password's length and stays within its alphabet, as
// PasswordToSymbols accepts it.
TEST(ConnectionCredentials, AnswerOfAnAnswerIsThePassword)
{
    const char* passwords[] = {"a", "secret7", "ABCxyz019_.", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"};
    for (const char* password : passwords) {
        String answer("");
        ASSERT_TRUE(MakePasswordAnswer(String(password), String("Xy3kP0qLmZ"), answer)) << password;
        EXPECT_EQ(answer.Length(), String(password).Length());
        uint8_t symbols[64];
        EXPECT_TRUE(PasswordToSymbols(answer, symbols));
        String back("");
        ASSERT_TRUE(MakePasswordAnswer(answer, String("Xy3kP0qLmZ"), back));
        EXPECT_EQ(Str(back), password);
    }
    // The keystream follows the challenge: another challenge, another answer.
    String one("");
    String two("");
    MakePasswordAnswer(String("secret7secret7"), String("AAAAAAAAAA"), one);
    MakePasswordAnswer(String("secret7secret7"), String("AAAAAAAAAB"), two);
    EXPECT_NE(Str(one), Str(two));
}

// An empty password succeeds with an empty answer. A space, a hyphen or UTF-8 bytes fail, and
// `out` keeps its old text. SymbolsToText likewise leaves `out` alone when it fails.
TEST(ConnectionCredentials, EmptyAndForeignCharacters)
{
    String out("kept");
    EXPECT_TRUE(MakePasswordAnswer(String(""), String("AAAAAAAAAA"), out));
    EXPECT_EQ(Str(out), "");

    out = String("kept");
    EXPECT_FALSE(MakePasswordAnswer(String("pass word"), String("AAAAAAAAAA"), out));
    EXPECT_EQ(Str(out), "kept");
    EXPECT_FALSE(MakePasswordAnswer(String("not-valid"), String("AAAAAAAAAA"), out));
    EXPECT_EQ(Str(out), "kept");
    EXPECT_FALSE(MakePasswordAnswer(String("caf\xc3\xa9"), String("AAAAAAAAAA"), out));
    EXPECT_EQ(Str(out), "kept");

    uint8_t bad[2] = {1, 64};
    EXPECT_FALSE(SymbolsToText(bad, out, 2));
    EXPECT_EQ(Str(out), "kept");
}

TEST(ConnectionCredentials, ScriptsSecureOnlyWithThePackAlone)
{
    TempDataDir data;
    uint32_t checksum = 0xDEADBEEF;
    // Without the pack the check fails and the checksum is left as it was.
    EXPECT_FALSE(CheckScriptsSecure(checksum, data.path.c_str()));
    EXPECT_EQ(checksum, 0xDEADBEEFu);

    // An empty pack: no data bytes, no length bytes, complemented.
    data.Write("lscripts.pak", "");
    ASSERT_TRUE(CheckScriptsSecure(checksum, data.path.c_str()));
    EXPECT_EQ(checksum, 0xFFFFFFFFu);

    // The cksum of "123456789".
    data.Write("lscripts.pak", "123456789");
    ASSERT_TRUE(CheckScriptsSecure(checksum, data.path.c_str()));
    EXPECT_EQ(checksum, 930766865u);

    // Loose scripts beside the pack: not secure, checksum untouched.
    std::filesystem::create_directory(data.path + "/lscripts");
    checksum = 7;
    EXPECT_FALSE(CheckScriptsSecure(checksum, data.path.c_str()));
    EXPECT_EQ(checksum, 7u);
}

// A freed id is not handed out again at once. With 5 and 1000–1021 waiting (1023 ids), Alloc still
// gives the new id 7. Two more frees make two waiting ids reusable, and Alloc returns 1000 and 5
// before the next new id 8. Reset returns the pool to fresh, counting from 0.
TEST(IdPool, FreedIdsWaitForAThousandAndTwentyThreeFrees)
{
    IdPool pool;
    EXPECT_TRUE(pool.IsFresh());
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pool.Alloc(), i);
    EXPECT_FALSE(pool.IsFresh());
    pool.Free(5);
    EXPECT_EQ(pool.Alloc(), 6u);
    for (uint32_t i = 0; i < 1022; ++i)
        pool.Free(1000 + i);
    EXPECT_EQ(pool.Alloc(), 7u); // 5 not yet back
    pool.Free(3000);             // the 1023rd free after it
    pool.Free(3001);             // makes 1000 reusable as well
    EXPECT_EQ(pool.Alloc(), 1000u);
    EXPECT_EQ(pool.Alloc(), 5u);
    EXPECT_EQ(pool.Alloc(), 8u);
    pool.Reset();
    EXPECT_TRUE(pool.IsFresh());
    EXPECT_EQ(pool.Alloc(), 0u);
}

TEST(ParseHostAddress, Forms)
{
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        uint16_t port;
    };
    // Surrounding single or double quotes are stripped, an empty port reads as 0, and localhost is
    // resolved. Bad octets, trailing text and empty or lone-quote input return false.
    const Case cases[] = {
        {"1.2.3.4:27000", true, "1.2.3.4", 27000},
        {"'1.2.3.4:27000'", true, "1.2.3.4", 27000},
        {"\"1.2.3.4\"", true, "1.2.3.4", 0},
        {"1.2.3.4:", true, "1.2.3.4", 0},
        {"localhost:4000", true, "127.0.0.1", 4000},
        // Not an address: refused, never the broadcast address.
        {"1.2.3", false, "", 0},
        {"1.2.3.400", false, "", 0},
        {"255.255.255.255x", false, "", 0},
        {"", false, "", 0},
        {"'", false, "", 0},
    };
    for (const Case& c : cases) {
        // `out` starts non-zero so that a parse which left it untouched would show in the
        // comparison.
        NetAddress out(0x01010101, 9);
        EXPECT_EQ(ParseHostAddress(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(Str(out.ToStringNoPort()), c.address) << c.text;
            EXPECT_EQ(out.port, c.port) << c.text;
        }
    }
    NetAddress out;
    EXPECT_FALSE(ParseHostAddress(nullptr, out));
    std::string longText(300, '1');
    // A null pointer and 300 characters both fail.
    EXPECT_FALSE(ParseHostAddress(longText.c_str(), out));
}

TEST(RateLimiter, PerSourceAndTotalBuckets)
{
    // The trace fits a source burst of 3 refilling 1 a second and a total burst of 5 refilling 2 a
    // second. Source 1 takes 3 and source 2 takes 2, emptying the total. 500 ms gives one total
    // token but half a source token. At +2000 source 1 has 2, spends 1, and the step back to t
    // spends the other without refilling.
    RateLimiter limiter(3, 1, 5, 2);
    uint32_t t = 5000;
    EXPECT_TRUE(limiter.Allow(1, t));
    EXPECT_TRUE(limiter.Allow(1, t));
    EXPECT_TRUE(limiter.Allow(1, t));
    EXPECT_FALSE(limiter.Allow(1, t)); // source empty
    EXPECT_TRUE(limiter.Allow(2, t));
    EXPECT_TRUE(limiter.Allow(2, t));
    EXPECT_FALSE(limiter.Allow(3, t)); // total empty
    EXPECT_TRUE(limiter.Allow(3, t + 500)); // one total token back
    EXPECT_FALSE(limiter.Allow(1, t + 500)); // the source's not yet
    EXPECT_TRUE(limiter.Allow(1, t + 2000));
    // A clock that steps back refills nothing.
    EXPECT_TRUE(limiter.Allow(1, t));
    EXPECT_FALSE(limiter.Allow(1, t));
}
