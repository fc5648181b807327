#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/NetPeer.h"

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
            shown += "|" + (letter == 'b' ? std::to_string(byte) : text);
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
    void SetUp() override
    {
        // Only the versions the test clients speak are added to the demo.
        server.AppendToLoader("DH_VERSION = \"1.4\"\nDH_NETVERSION = \"dn7\"\n");
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    TestClient& Join(uint32_t address)
    {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), server.Port()), LoopbackAddress(address)));
        TestClient& client = *clients.back();
        EXPECT_TRUE(client.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
        client.Open();
        EXPECT_TRUE(client.WaitForPlaying(5000)) << server.Output();
        return client;
    }

    // Client ticks for every client until the check holds or time runs out.
    template <class Check>
    bool TickUntil(Check check, int timeoutMs = 5000)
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

    // Unknown kinds and empty lines are dropped.
    second.SendScriptMessage(TextPayload({"shout", "x"}), true);
    second.SendScriptMessage(TextPayload({"say", ""}), true);
    TickUntil([] { return false; }, 500);
    EXPECT_EQ(first.scriptMessages.size(), 2u);

    // Both players are Models of the World.
    server.Type("entities\r");
    EXPECT_TRUE(server.WaitForOutput("Models: 2")) << server.Output();

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
