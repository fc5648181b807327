#pragma once

// The demo server on 127.0.0.1 with test clients that play in it, each from
// an address of its own (127.0.0.1, .2, ...), and the helpers the demo's
// end-to-end tests share.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "TestClient.h"
#include "math/Vector3.h"

// How often the part stands in the text, not overlapping.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

inline bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class DemoServerFixture : public ::testing::Test {
protected:
    // Starts the demo (8 players, the script text appended to its loader)
    // and waits for its level.
    void StartDemo(const std::string& loaderText = "")
    {
        server.WriteConfig("MaxPlayers = 8\n");
        if (!loaderText.empty())
            server.AppendToLoader(loaderText);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    // The clients say goodbye and the console's quit ends the server cleanly.
    void TearDown() override
    {
        for (auto& c : clients)
            c->Close();
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    }

    // A new client that completes the handshake and plays.
    TestClient& Join()
    {
        const uint32_t address = LoopbackAddress(static_cast<uint32_t>(clients.size()) + 1);
        clients.push_back(std::make_unique<TestClient>(
            NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())), address));
        TestClient& c = *clients.back();
        EXPECT_TRUE(c.Handshake("nv2", "", "")) << c.lastError << server.Output();
        c.Open();
        EXPECT_TRUE(c.WaitForPlaying(20000)) << server.Output();
        return c;
    }

    // Waits for the text while keeping every client's channel alive.
    bool WaitFor(const std::string& text, int ms = 30000)
    {
        for (int t = 0; t < ms; t += 20) {
            if (server.Output().find(text) != std::string::npos)
                return true;
            server.WaitForOutput("\x01never", 20);
            for (auto& c : clients)
                c->Pump(0);
        }
        return server.Output().find(text) != std::string::npos;
    }

    // The client's player position as the console's `players` lists it;
    // false when the listing has none. Each listing is numbered, so an old
    // one that the console redraws is not taken for the new one.
    bool PlayerPosition(int clientId, Vector3& out)
    {
        const std::string head = "Players, listing " + std::to_string(++listings) + ":";
        server.Type("players\r");
        const std::string wanted = "Player " + std::to_string(clientId) + " at ";
        for (int tries = 0; tries < 250; ++tries) {
            server.WaitForOutput("\x01never", 20);
            for (auto& c : clients)
                c->Pump(0);
            const std::string& text = server.Output();
            const size_t start = text.rfind(head);
            const size_t end = start == std::string::npos ? start : text.find(" players listed", start);
            if (end == std::string::npos)
                continue;
            const size_t at = text.find(wanted, start);
            return at < end &&
                   std::sscanf(text.c_str() + at + wanted.size(), "%f,%f,%f", &out.x, &out.y, &out.z) == 3;
        }
        return false;
    }

    ServerProcess server;
    std::vector<std::unique_ptr<TestClient>> clients;
    int listings = 0;
};
