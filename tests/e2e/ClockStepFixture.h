#pragma once

// The demo server with its clocks under the test's hand (the preloaded
// clock-step library, see clockstep/ClockStep.cpp), console actions that
// read a value in the server, and clients that walk in the demo meanwhile.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DemoServerFixture.h"
#include "TickSchedule.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerInput.h"

// A console action `command` that prints the script expression's value,
// numbered so that each reading has a line of its own:
// "<command> reading <n>: <value> END".
inline std::string ConsoleReadingAction(const std::string& command, const std::string& expression)
{
    const std::string count = command + "Readings";
    return "\nfunction ConsoleActions." + command + "()\n    " + count + " = (" + count + " or 0) + 1\n" +
           "    DSConsole_AddWarning(\"" + command + " reading \" .. " + count + " .. \": \" .. (" + expression +
           ") .. \" END\")\nend\n";
}

class ClockStepFixture : public DemoServerFixture {
protected:
    void SetUp() override
    {
        offsetFile = server.Root() + "-clock-offsets";
        // Both words from the start: the library maps what the file holds
        // when the server first reads a clock.
        WriteOffsets();
        server.Preload(CLOCK_STEP_LIBRARY);
        server.SetEnvironment("CLOCK_STEP_FILE", offsetFile);
    }

    void TearDown() override
    {
        DemoServerFixture::TearDown();
        std::remove(offsetFile.c_str());
    }

    // The server's wall clock, then its monotonic clocks, as offsets from
    // the true ones.
    void SetWallOffsetMs(int64_t offset)
    {
        wallOffsetMs = offset;
        WriteOffsets();
    }
    void SetMonotonicOffsetMs(int64_t offset)
    {
        monotonicOffsetMs = offset;
        WriteOffsets();
    }

    // The value a ConsoleReadingAction prints, the whole of it; empty when
    // its line never came.
    std::string ConsoleReading(const std::string& command)
    {
        const std::string head = command + " reading " + std::to_string(++readings[command]) + ": ";
        server.Type(command + "\r");
        if (!WaitFor(head) || !server.WaitForOutputAfter(head, " END"))
            return "";
        const std::string& text = server.Output();
        const size_t from = text.rfind(head) + head.size();
        return text.substr(from, text.find(" END", from) - from);
    }

    // Every client walks (or stands, without actions) at 30 client frames a
    // second for the time (see TickSchedule).
    void Walk(int ms, uint32_t actions)
    {
        PlayerInput input;
        input.milliseconds = 33;
        input.actions = actions;
        TickSchedule schedule(30);
        while (schedule.ElapsedUs() < ms * 1000LL) {
            for (long due = schedule.TakeDue(); due > 0; --due) {
                for (auto& c : clients)
                    c->Tick(input);
            }
            server.WaitForOutput("\x01never", 5);
        }
    }

    std::vector<uint32_t> WorldFrames() const
    {
        std::vector<uint32_t> frames;
        for (const auto& c : clients)
            frames.push_back(c->GetPeer()->totals.framesReceived);
        return frames;
    }

    // After the event, every player is still in the game, gets its world
    // frames and walks on (the way given, so that the walks of one test
    // stay clear of the walls).
    void ExpectEveryoneWalksOn(const char* event, uint32_t actions)
    {
        std::vector<Vector3> before(clients.size());
        for (size_t i = 0; i < clients.size(); ++i)
            ASSERT_TRUE(PlayerPosition(clients[i]->clientId, before[i])) << server.Output();
        const std::vector<uint32_t> framesBefore = WorldFrames();
        Walk(3000, actions);
        const std::vector<uint32_t> framesAfter = WorldFrames();
        for (size_t i = 0; i < clients.size(); ++i) {
            SCOPED_TRACE("client " + std::to_string(clients[i]->clientId));
            Vector3 after;
            ASSERT_TRUE(PlayerPosition(clients[i]->clientId, after)) << server.Output();
            const float moved = std::hypot(after.x - before[i].x, after.z - before[i].z);
            std::printf("after %s: client %d got %u world frames in 3 s and walked %.2f\n", event,
                        clients[i]->clientId, framesAfter[i] - framesBefore[i], moved);
            EXPECT_GE(framesAfter[i] - framesBefore[i], 10u);
            EXPECT_GT(moved, 1.0f);
            EXPECT_FALSE(clients[i]->closedByServer);
            const std::string left = "Player " + std::to_string(clients[i]->clientId) + " left";
            EXPECT_EQ(server.Output().find(left), std::string::npos) << server.Output();
        }
    }

private:
    // Rewritten in place: the server has it mapped.
    void WriteOffsets()
    {
        std::fstream file(offsetFile, std::ios::in | std::ios::out | std::ios::binary);
        if (!file.is_open())
            file.open(offsetFile, std::ios::out | std::ios::binary);
        char bytes[16];
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<char>(static_cast<uint64_t>(wallOffsetMs) >> (8 * i));
            bytes[8 + i] = static_cast<char>(static_cast<uint64_t>(monotonicOffsetMs) >> (8 * i));
        }
        file.write(bytes, sizeof bytes);
    }

    std::string offsetFile;
    int64_t wallOffsetMs = 0;
    int64_t monotonicOffsetMs = 0;
    std::map<std::string, int> readings;
};
