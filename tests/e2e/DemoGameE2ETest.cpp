#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "math/Vector3.h"
#include "net/channel/NetPeer.h"

namespace {

using Bytes = TestClient::Bytes;

// Script message values as MsgWriteVar lays them out: "s" is the text's
// bytes then a zero byte, "b" one byte.
class ScriptPayload {
public:
    explicit ScriptPayload(const Bytes& bytes) : bytes(bytes) {}
    bool Text(std::string& out)
    {
        out.clear();
        while (at < bytes.size() && bytes[at] != 0)
            out.push_back(static_cast<char>(bytes[at++]));
        if (at >= bytes.size())
            return false;
        ++at;
        return true;
    }
    bool Byte(int& out)
    {
        if (at >= bytes.size())
            return false;
        out = bytes[at++];
        return true;
    }

private:
    const Bytes& bytes;
    size_t at = 0;
};

Bytes TextPayload(const std::vector<std::string>& texts)
{
    Bytes out;
    for (const std::string& text : texts) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    return out;
}

// The first recorded script message of that kind, as "kind|value|value...",
// with the values read by the letters given; empty when none came.
std::string Find(const TestClient& client, const std::string& kind, const std::string& letters)
{
    for (const Bytes& bytes : client.scriptMessages) {
        ScriptPayload payload(bytes);
        std::string text;
        if (!payload.Text(text) || text != kind)
            continue;
        std::string shown = kind;
        for (char letter : letters) {
            int byte = 0;
            if (letter == 'b' ? !payload.Byte(byte) : !payload.Text(text))
                return shown + "|<short>";
            shown.append("|").append(letter == 'b' ? std::to_string(byte) : text);
        }
        return shown;
    }
    return "";
}

// The demo game as it ships, with two test clients: each gets a player and
// a welcome, what one says reaches both and the console, and the console
// lists the players' models.
class DemoGameE2E : public ::testing::Test {
protected:
    void Start(const std::string& config = "", const std::string& scripts = "")
    {
        if (!config.empty())
            server.WriteConfig(config);
        // Only the versions the test clients speak are added to the demo.
        server.AppendToLoader("DH_VERSION = \"1.4\"\nDH_NETVERSION = \"dn7\"\n" + scripts);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    TestClient& NewClient(uint32_t address)
    {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), server.Port()), LoopbackAddress(address)));
        return *clients.back();
    }

    TestClient& Join(uint32_t address)
    {
        TestClient& client = NewClient(address);
        EXPECT_TRUE(client.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
        client.Open();
        EXPECT_TRUE(client.WaitForPlaying(20000)) << server.Output();
        return client;
    }

    // Client ticks for every client until the check holds or about the
    // given time of ticks ran out.
    template <class Check>
    bool TickUntil(Check check, int timeoutMs = 15000)
    {
        PlayerInput input;
        input.milliseconds = 22;
        for (int waited = 0; waited < timeoutMs; waited += 22) {
            for (auto& client : clients)
                client->Tick(input);
            if (check())
                return true;
            usleep(22000);
        }
        return false;
    }

    ServerProcess server;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(DemoGameE2E, PlayersAreWelcomedAndTheirChatIsRelayed)
{
    Start();
    TestClient& first = Join(2);
    TestClient& second = Join(3);
    ASSERT_TRUE(TickUntil([&] { return !Find(second, "welcome", "s").empty(); })) << server.Output();
    EXPECT_EQ(Find(first, "welcome", "s"), "welcome|Welcome to DM_Sacred, player " + std::to_string(first.clientId));
    EXPECT_EQ(Find(second, "welcome", "s"), "welcome|Welcome to DM_Sacred, player " + std::to_string(second.clientId));
    // Each welcome went to its own client only.
    EXPECT_EQ(first.scriptMessages.size(), 1u);

    first.SendScriptMessage(TextPayload({"say", "hello all"}), true);
    const std::string relayed = "say|" + std::to_string(first.clientId) + "|hello all";
    ASSERT_TRUE(TickUntil([&] { return Find(first, "say", "bs") == relayed && Find(second, "say", "bs") == relayed; }))
        << Find(first, "say", "bs") << "\n" << server.Output();
    EXPECT_TRUE(server.WaitForOutput("Player " + std::to_string(first.clientId) + " says: hello all"))
        << server.Output();

    // Control characters reach neither the console nor the other clients.
    second.SendScriptMessage(TextPayload({"say", "red\x1b[31mtext"}), true);
    const std::string cleaned = "say|" + std::to_string(second.clientId) + "|red?[31mtext";
    ASSERT_TRUE(TickUntil([&] { return first.scriptMessages.size() == 3; })) << server.Output();
    ScriptPayload last(first.scriptMessages.back());
    std::string kind, text;
    int speaker = -1;
    ASSERT_TRUE(last.Text(kind) && last.Byte(speaker) && last.Text(text));
    EXPECT_EQ(kind + "|" + std::to_string(speaker) + "|" + text, cleaned);
    EXPECT_TRUE(server.WaitForOutput("says: red?[31mtext")) << server.Output();

    // So are the C1 bytes 0x80-0x9F (0x9B is an escape on some terminals);
    // the bytes around them pass.
    second.SendScriptMessage(TextPayload({"say", "a\x9b" "b\x80\x9f" "c\xa0\x7f" "d"}), true);
    ASSERT_TRUE(TickUntil([&] { return first.scriptMessages.size() == 4; })) << server.Output();
    ScriptPayload c1(first.scriptMessages.back());
    ASSERT_TRUE(c1.Text(kind) && c1.Byte(speaker) && c1.Text(text));
    EXPECT_EQ(text, "a?b??c\xa0?d");
    EXPECT_TRUE(server.WaitForOutput("says: a?b??c")) << server.Output();

    // Unknown kinds and empty lines are dropped.
    second.SendScriptMessage(TextPayload({"shout", "x"}), true);
    second.SendScriptMessage(TextPayload({"say", ""}), true);
    TickUntil([] { return false; }, 500);
    EXPECT_EQ(first.scriptMessages.size(), 4u);

    // Both players are Models of the World.
    server.Type("entities\r");
    EXPECT_TRUE(server.WaitForOutput("Models: 2")) << server.Output();

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The script messages of that kind the client took in.
size_t Count(const TestClient& client, const std::string& kind)
{
    size_t count = 0;
    for (const Bytes& bytes : client.scriptMessages) {
        ScriptPayload payload(bytes);
        std::string text;
        if (payload.Text(text) && text == kind)
            ++count;
    }
    return count;
}

// Lines a client's chat budget (two a second) may have refilled since then.
size_t RefilledSince(std::chrono::steady_clock::time_point since)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    return static_cast<size_t>(2.0 * seconds);
}

// One client's flood of chat: a burst of 5 lines is relayed, the rest is
// dropped (neither relayed nor printed) and the sender is told once; two
// lines a second come back, and a new flood is told again.
TEST_F(DemoGameE2E, ChatIsRelayedWithinEachClientsLimit)
{
    Start();
    TestClient& first = Join(2);
    TestClient& second = Join(3);
    ASSERT_TRUE(TickUntil([&] { return !Find(second, "welcome", "s").empty(); })) << server.Output();
    auto flooded = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i)
        first.SendScriptMessage(TextPayload({"say", "flood " + std::to_string(i)}), true);
    ASSERT_TRUE(TickUntil([&] { return Count(first, "notice") > 0; })) << server.Output();
    TickUntil([] { return false; }, 300);
    // The burst, and at most the lines refilled (two a second) while the 40
    // arrive: a few on a busy machine, far from the 40 of no limit.
    EXPECT_GE(Count(second, "say"), 5u);
    EXPECT_LE(Count(second, "say"), 6u + RefilledSince(flooded));
    EXPECT_EQ(Count(first, "notice"), 1u);
    EXPECT_EQ(Find(first, "notice", "s"), "notice|Too many lines: the rest are dropped");
    EXPECT_FALSE(server.WaitForOutput("says: flood 39", 1)) << server.Output();

    // A second later two more lines pass; a new flood is told once more.
    TickUntil([] { return false; }, 1100);
    const size_t relayed = Count(second, "say");
    first.SendScriptMessage(TextPayload({"say", "later"}), true);
    ASSERT_TRUE(TickUntil([&] { return Count(second, "say") == relayed + 1; })) << server.Output();
    flooded = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        first.SendScriptMessage(TextPayload({"say", "again " + std::to_string(i)}), true);
    ASSERT_TRUE(TickUntil([&] { return Count(first, "notice") == 2; })) << server.Output();
    TickUntil([] { return false; }, 300);
    // "later", then at most a full burst and the lines refilled meanwhile.
    EXPECT_LE(Count(second, "say"), relayed + 7 + RefilledSince(flooded));
    EXPECT_EQ(Count(first, "notice"), 2u);
    // The other client's own budget is untouched.
    second.SendScriptMessage(TextPayload({"say", "mine"}), true);
    ASSERT_TRUE(TickUntil([&] { return server.WaitForOutput("says: mine", 1); })) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The demo keeps the listing record with the configured player limit, which
// the handshake enforces: one player fits, the next is told the server is
// full (reject code 6).
TEST_F(DemoGameE2E, TheListingRecordKeepsTheConfiguredPlayerLimit)
{
    Start("MaxPlayers = 1\n");
    TestClient& first = Join(2);
    ASSERT_TRUE(TickUntil([&] { return !Find(first, "welcome", "s").empty(); })) << server.Output();
    TestClient& second = NewClient(3);
    EXPECT_FALSE(second.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, ""));
    EXPECT_EQ(second.lastError, 6);
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The Bezier curve of the control points at t (Bernstein form).
Vector3 Bezier(const std::vector<Vector3>& points, double t)
{
    const int n = static_cast<int>(points.size()) - 1;
    double x = 0, y = 0, z = 0;
    for (int k = 0; k <= n; ++k) {
        double binomial = 1;
        for (int i = 1; i <= k; ++i)
            binomial = binomial * (n - k + i) / i;
        const double w = binomial * std::pow(t, k) * std::pow(1 - t, n - k);
        x += w * points[k].x;
        y += w * points[k].y;
        z += w * points[k].z;
    }
    return Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// The marker sits, tick after tick, on the demo's Bezier path at the lap
// fraction of the game time (8 s a lap).
TEST_F(DemoGameE2E, TheMarkerFollowsItsBezierPath)
{
    Start("", R"(
local consoleCommand = Hud_OnConsoleCommand
local samples = 0
function Hud_OnConsoleCommand(text)
    if text ~= "marker" then return consoleCommand(text) end
    samples = samples + 1
    local x, y, z = ENTITY.GetPosition(Showcase.marker or 0) -- the demo keeps its index
    MsgBox(string.format("MARKER%d %.4f %.4f %.4f %.6f END", samples, x, y, z, Game.time))
end
)");
    const std::vector<Vector3> path = {{-6, 3, -6}, {-2, 9, 4}, {4, 1, 6}, {6, 3, -4}};
    std::vector<float> seen;
    for (int sample = 0; sample < 3; ++sample) {
        usleep(300000);
        const std::string tag = "MARKER" + std::to_string(sample + 1) + " ";
        server.Type("marker\r");
        ASSERT_TRUE(server.WaitForOutput(tag)) << server.Output();
        ASSERT_TRUE(server.WaitForOutputAfter(tag, " END")) << server.Output(); // the rest of the line
        float x = 0, y = 0, z = 0;
        double time = 0;
        const char* line = server.Output().c_str() + server.Output().find(tag) + tag.size();
        ASSERT_EQ(sscanf(line, "%f %f %f %lf", &x, &y, &z, &time), 4) << line;
        const Vector3 expected = Bezier(path, std::fmod(time, 8.0) / 8.0);
        EXPECT_NEAR(x, expected.x, 0.01) << time;
        EXPECT_NEAR(y, expected.y, 0.01) << time;
        EXPECT_NEAR(z, expected.z, 0.01) << time;
        seen.push_back(x);
    }
    EXPECT_NE(seen.front(), seen.back()); // it moves
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
