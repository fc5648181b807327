// Connects many test clients to a running server at once, has each send
// input frames at a fixed rate over loopback, and reports what the server
// spent per step and what each client received. Client i binds 127.0.0.(i+1)
// so the server's cap per address does not apply; the server's MaxPlayers
// must allow the number of clients.
//
//   netloadtest --port P [--clients 16] [--seconds 30] [--rate 45]
//               [--version V] [--netversion N] [--password W]
//               [--server-pid PID] [--server-fps 45] [--walk 1]
//
// With --walk 1 the clients walk a square at yaw 0 instead: a second each of
// forward (+z), strafe (-x), back and the other strafe, jumping at the start
// of every round; the server's `players` command shows them go round.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "TestClient.h"
#include "net/NetPeer.h"

namespace {

// User plus system CPU seconds of a process, from /proc; negative when unknown.
double ProcessCpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1.0;
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(line.substr(close + 2));
    std::string value;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int field = 3; fields >> value; ++field) {
        if (field == 14)
            utime = std::strtoull(value.c_str(), nullptr, 10);
        if (field == 15) {
            stime = std::strtoull(value.c_str(), nullptr, 10);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The walk: forward, strafe along the side vector, back, strafe against it,
// a second each, with a jump held for the first tenth of each round.
uint32_t WalkActions(long tick, int rate)
{
    static const uint32_t legs[4] = {2u, 16u, 4u, 8u};
    long second = tick / rate;
    uint32_t actions = legs[second % 4];
    if (second % 4 == 0 && tick % rate < rate / 10)
        actions |= 32u;
    return actions;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    int clients = 16;
    int seconds = 30;
    int rate = 45;
    int serverPid = 0;
    int serverFps = 45;
    std::string version = "nv2";
    std::string netVersion;
    std::string password;
    bool walk = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--port")
            port = std::atoi(value);
        else if (option == "--clients")
            clients = std::atoi(value);
        else if (option == "--seconds")
            seconds = std::atoi(value);
        else if (option == "--rate")
            rate = std::atoi(value);
        else if (option == "--server-pid")
            serverPid = std::atoi(value);
        else if (option == "--server-fps")
            serverFps = std::atoi(value);
        else if (option == "--version")
            version = value;
        else if (option == "--netversion")
            netVersion = value;
        else if (option == "--password")
            password = value;
        else if (option == "--walk")
            walk = std::atoi(value) != 0;
    }
    if (port <= 0 || clients <= 0 || seconds <= 0 || rate <= 0) {
        std::fprintf(stderr, "usage: netloadtest --port P [--clients N] [--seconds S] [--rate R] ...\n");
        return 2;
    }

    NetAddress server(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
    std::vector<std::unique_ptr<TestClient>> all;
    for (int i = 0; i < clients; ++i) {
        // One loopback address each (127.0.0.1, .2, ...): the server caps
        // the connections of one address.
        all.emplace_back(new TestClient(server, LoopbackAddress(static_cast<uint32_t>(i) + 1)));
        if (!all.back()->Handshake(version, netVersion, password)) {
            std::fprintf(stderr, "client %d: not accepted (error %d)\n", i, all.back()->lastError);
            return 1;
        }
        all.back()->Open();
    }
    for (int i = 0; i < clients; ++i) {
        if (!all[static_cast<size_t>(i)]->WaitForPlaying(10000)) {
            std::fprintf(stderr, "client %d: never reached play\n", i);
            return 1;
        }
    }

    for (auto& c : all) {
        c->bytesReceived = 0;
        c->datagramsReceived = 0;
    }
    std::vector<uint64_t> sentBefore;
    for (auto& c : all)
        sentBefore.push_back(c->GetPeer()->totals.bytesSent);
    double cpuBefore = serverPid ? ProcessCpuSeconds(serverPid) : -1.0;
    auto start = std::chrono::steady_clock::now();
    auto period = std::chrono::microseconds(1000000 / rate);
    auto next = start;
    long ticks = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        PlayerInput input;
        input.milliseconds = static_cast<uint8_t>(1000 / rate);
        if (walk) {
            input.actions = WalkActions(ticks, rate);
            input.yaw = 0;
        } else {
            input.actions = (ticks / 45) % 2 ? 2u : 16u;
            input.yaw = static_cast<int16_t>(ticks * 37);
        }
        for (auto& c : all)
            c->Tick(input);
        ++ticks;
        next += period;
        std::this_thread::sleep_until(next);
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpuAfter = serverPid ? ProcessCpuSeconds(serverPid) : -1.0;

    uint64_t received = 0;
    uint64_t datagrams = 0;
    uint64_t sent = 0;
    int stillPlaying = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        received += all[i]->bytesReceived;
        datagrams += all[i]->datagramsReceived;
        sent += all[i]->GetPeer()->totals.bytesSent - sentBefore[i];
        if (all[i]->GetPeer()->state == EStatePlaying && !all[i]->closedByServer)
            stillPlaying++;
    }
    std::printf("clients: %d, input frames per client: %ld over %.1f s (%.1f per s)\n", clients, ticks, elapsed,
                ticks / elapsed);
    std::printf("still playing at the end: %d\n", stillPlaying);
    std::printf("server to client: %.0f bytes per client per s (%.1f datagrams per client per s)\n",
                received / elapsed / clients, datagrams / elapsed / clients);
    std::printf("client to server: %.0f bytes per client per s\n", sent / elapsed / clients);
    if (cpuBefore >= 0.0 && cpuAfter >= 0.0) {
        double steps = elapsed * serverFps;
        std::printf("server CPU: %.3f s over %.0f steps = %.1f us per step (%.1f%% of one core)\n",
                    cpuAfter - cpuBefore, steps, (cpuAfter - cpuBefore) / steps * 1e6,
                    (cpuAfter - cpuBefore) / elapsed * 100.0);
    }
    for (auto& c : all)
        c->Close();
    return stillPlaying == clients ? 0 : 1;
}
