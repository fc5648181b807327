// A client's player recorded by PLAYER.RecordMovement on the real server:
// the moves the client sends land in Bin/movement.bin, which this test reads
// from the recording's layout (marker 186 + 9-byte input, marker 171 +
// 46-byte state, 0 at the end; little-endian), and PLAYER.TestMovement ends
// the file and replays it, leaving the player where the recording ended.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "TestClient.h"
#include "math/Vector3.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetPeer.h"

namespace {

constexpr uint32_t kForward = 2;

// Console commands that run the two entries on a client's player.
const char* const kRecordingCommands = R"lua(
local consoleCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, verb, id = string.find(text, "^%s*(%a+)%s+(%d+)")
    local player = id and Game.players[tonumber(id)]
    if verb == "record" and player then
        PLAYER.RecordMovement(player.entity)
        Say("Recording player " .. id)
    elseif verb == "replay" and player then
        PLAYER.TestMovement(player.entity)
        Say("Replayed player " .. id)
    else
        consoleCommand(text)
    end
end
)lua";

using Bytes = std::vector<uint8_t>;

uint32_t Le(const Bytes& b, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return v;
}

float LeFloat(const Bytes& b, size_t at)
{
    uint32_t bits = Le(b, at, 4);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

struct InputRecord {
    uint8_t ms;
    uint32_t actions;
};

struct Recording {
    std::vector<InputRecord> inputs;
    std::vector<Vector3> positions;
    std::vector<uint32_t> influences;
    bool ended = false;
    std::string fault;
};

// Reads the file strictly as laid out: input and state alternate, and the
// end marker is the last byte.
Recording Parse(const Bytes& file)
{
    Recording r;
    size_t at = 0;
    while (at < file.size()) {
        uint8_t marker = file[at++];
        if (marker == 0) {
            r.ended = at == file.size();
            if (!r.ended)
                r.fault = "bytes after the end marker";
            return r;
        }
        bool input = r.inputs.size() == r.positions.size();
        if (marker != (input ? 186 : 171)) {
            r.fault = "marker " + std::to_string(marker) + " at " + std::to_string(at - 1);
            return r;
        }
        size_t size = input ? 9 : 46;
        if (at + size > file.size()) {
            r.fault = "record cut short";
            return r;
        }
        if (input)
            r.inputs.push_back({file[at], Le(file, at + 1, 4)});
        else {
            r.positions.emplace_back(LeFloat(file, at + 7), LeFloat(file, at + 11), LeFloat(file, at + 15));
            r.influences.push_back(Le(file, at + 42, 4));
        }
        at += size;
    }
    r.fault = "no end marker";
    return r;
}

class MovementRecordingE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.WriteConfig("MaxPlayers = 4\n");
        server.AppendToLoader(kRecordingCommands);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    void TearDown() override
    {
        if (!quit)
            Quit(true);
    }

    void Quit(bool clientFirst)
    {
        if (client && clientFirst)
            client->Close();
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
        quit = true;
    }

    void Join()
    {
        client.reset(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())),
                                    LoopbackAddress(1)));
        ASSERT_TRUE(client->Handshake("nv2", "", "")) << client->lastError << server.Output();
        client->Open();
        ASSERT_TRUE(client->WaitForPlaying(20000)) << server.Output();
    }

    // Inputs of 20 ms, one every 20 ms.
    void Hold(uint32_t actions, int frames)
    {
        PlayerInput input;
        input.milliseconds = 20;
        input.actions = actions;
        for (int i = 0; i < frames; ++i) {
            client->Tick(input);
            usleep(20000);
        }
    }

    // Keeps the channel alive until a world frame confirms the client's last
    // input, so the server has taken every input sent (at most 10 s), and a
    // little longer.
    void PumpUntilInputsTaken()
    {
        const uint32_t last = client->GetPeer()->nextFrameNumber - 1;
        for (int waited = 0; waited < 10000; waited += 20) {
            const FrameRecord* confirmed = client->GetPeer()->GetLastAcknowledgedRecord();
            if (confirmed && confirmed->frameNumber >= last)
                break;
            client->Pump(20);
        }
        client->Pump(200);
    }

    // Types a command and keeps the channel alive until its answer shows.
    bool Command(const std::string& command, const std::string& answer)
    {
        server.Type(command + "\r");
        for (int tries = 0; tries < 250; ++tries) {
            if (server.WaitForOutput(answer, 20))
                return true;
            client->Pump(0);
        }
        return false;
    }

    // Where `players` shows the client's player (the listing is numbered so
    // an older one is not taken for it).
    bool Position(Vector3& out)
    {
        std::string head = "Players, listing " + std::to_string(++listings) + ":";
        server.Type("players\r");
        std::string wanted = "Player " + std::to_string(client->clientId) + " at ";
        for (int tries = 0; tries < 250; ++tries) {
            server.WaitForOutput("\x01never", 20);
            client->Pump(0);
            const std::string& text = server.Output();
            size_t start = text.rfind(head);
            size_t end = start == std::string::npos ? start : text.find(" players listed", start);
            if (end == std::string::npos)
                continue;
            size_t at = text.find(wanted, start);
            return at < end &&
                   std::sscanf(text.c_str() + at + wanted.size(), "%f,%f,%f", &out.x, &out.y, &out.z) == 3;
        }
        return false;
    }

    void RecordFiveMoves()
    {
        Join();
        client->Pump(300);
        const std::string id = std::to_string(client->clientId);
        ASSERT_TRUE(Command("record " + id, "Recording player " + id)) << server.Output();
        Hold(kForward, 5);
        PumpUntilInputsTaken();
    }

    void ExpectFiveMovesEnded()
    {
        Recording r = Parse(RecordingFile());
        EXPECT_TRUE(r.ended) << r.fault;
        EXPECT_EQ(r.inputs.size(), 5u);
        EXPECT_EQ(r.positions.size(), 5u);
    }

    Bytes RecordingFile() const
    {
        std::ifstream in(server.Root() + "/Bin/movement.bin", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ServerProcess server;
    std::unique_ptr<TestClient> client;
    int listings = 0;
    bool quit = false;
};

TEST_F(MovementRecordingE2E, ClientMovesAreRecordedAndReplayed)
{
    Join();
    client->Pump(500);
    const std::string id = std::to_string(client->clientId);
    ASSERT_TRUE(Command("record " + id, "Recording player " + id)) << server.Output();
    ASSERT_TRUE(server.FileExists("Bin/movement.bin"));

    // Forward for 0.4 s, then keys off until the player stands still.
    const int forwardFrames = 20;
    const int restFrames = 30;
    Hold(kForward, forwardFrames);
    Hold(0, restFrames);
    PumpUntilInputsTaken();
    ASSERT_TRUE(Command("replay " + id, "Replayed player " + id)) << server.Output();

    Recording r = Parse(RecordingFile());
    ASSERT_TRUE(r.ended) << r.fault;
    ASSERT_EQ(r.inputs.size(), r.positions.size());
    // One move per input the client sent, each as the client sent it.
    ASSERT_EQ(r.inputs.size(), static_cast<size_t>(forwardFrames + restFrames));
    for (size_t i = 0; i < r.inputs.size(); ++i) {
        EXPECT_EQ(r.inputs[i].ms, 20) << i;
        EXPECT_EQ(r.inputs[i].actions, i < forwardFrames ? kForward : 0u) << i;
    }
    // Forward at yaw 0 is +z: about 2.4 units in 0.4 s and a little braking.
    const Vector3& first = r.positions.front();
    const Vector3& last = r.positions.back();
    EXPECT_GT(last.z - first.z, 2.0f);
    EXPECT_LT(last.z - first.z, 4.5f);
    EXPECT_NEAR(last.x, first.x, 0.05f);
    for (size_t i = 1; i < forwardFrames; ++i)
        EXPECT_GE(r.positions[i].z, r.positions[i - 1].z) << i;
    EXPECT_EQ(r.influences.back(), r.influences.front());

    // The replay ran the recording from its start and took its last state.
    Vector3 now;
    ASSERT_TRUE(Position(now)) << server.Output();
    EXPECT_NEAR(now.z, last.z, 0.05f) << server.Output();
    EXPECT_NEAR(now.x, last.x, 0.05f) << server.Output();
}

// A recording still running ends whole when its player leaves, and when the
// server quits with the player still on it.
TEST_F(MovementRecordingE2E, RunningRecordingEndsWhenThePlayerLeaves)
{
    RecordFiveMoves();
    client->Close();
    ASSERT_TRUE(server.WaitForOutput("Player " + std::to_string(client->clientId) + " left")) << server.Output();
    ExpectFiveMovesEnded();
}

TEST_F(MovementRecordingE2E, RunningRecordingEndsWhenTheServerQuits)
{
    RecordFiveMoves();
    Quit(false);
    ExpectFiveMovesEnded();
}

} // namespace
