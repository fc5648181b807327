// Connects many test clients to a running server at once, has each send
// input frames at a fixed rate over loopback, and reports what the server
// spent per step and what each client received. One loop serves every
// client: handshakes, joining and the walk all run side by side, so no
// client waits for another. With 0 clients it only measures the idle
// server. Client i binds 127.0.0.(i+1) so the server's cap per address does
// not apply; the server's MaxPlayers must allow the number of clients.
//
//   netloadtest --port P [--clients 16] [--seconds 30] [--rate 45]
//               [--version V] [--netversion N] [--password W]
//               [--server-pid PID] [--server-fps 45] [--walk 1]
//               [--join-seconds 10]
//
// With --walk 1 the clients walk a square at yaw 0 instead: a second each of
// forward (+z), strafe (-x), back and the other strafe, jumping at the start
// of every round; the server's `players` command shows them go round.
// --server-pid adds the server's CPU per step (--server-fps steps a second)
// over the measured seconds, which start once every client plays.
// --join-seconds bounds the wait for every client to reach play.

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "TestClient.h"
#include "net/channel/NetPeer.h"

namespace {

// CPU seconds a process has used, all its threads together: the
// scheduler's nanosecond count of each thread where the kernel keeps it,
// else user plus system time in clock ticks; negative when unknown.
double ProcessCpuSeconds(int pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    DIR* tasks = opendir((base + "/task").c_str());
    if (tasks) {
        double total = 0.0;
        bool any = false;
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream in(base + "/task/" + entry->d_name + "/schedstat");
            unsigned long long nanoseconds = 0;
            if (in >> nanoseconds) {
                total += static_cast<double>(nanoseconds) * 1e-9;
                any = true;
            }
        }
        closedir(tasks);
        if (any)
            return total;
    }
    std::ifstream in(base + "/stat");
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
    int joinSeconds = 10;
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
        else if (option == "--join-seconds")
            joinSeconds = std::atoi(value);
    }
    if (port <= 0 || clients < 0 || seconds <= 0 || rate <= 0 || joinSeconds <= 0) {
        std::fprintf(stderr, "usage: netloadtest --port P [--clients N] [--seconds S] [--rate R] ...\n");
        return 2;
    }

    NetAddress server(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
    std::vector<std::unique_ptr<TestClient>> all;
    std::vector<pollfd> sockets;
    for (int i = 0; i < clients; ++i) {
        // One loopback address each (127.0.0.1, .2, ...): the server caps
        // the connections of one address.
        all.emplace_back(new TestClient(server, LoopbackAddress(static_cast<uint32_t>(i) + 1)));
        if (!all.back()->IsOpen()) {
            std::fprintf(stderr, "client %d: no socket\n", i);
            return 1;
        }
        sockets.push_back(pollfd{all.back()->GetSocket(), POLLIN, 0});
        all.back()->BeginHandshake(version, netVersion, password);
    }

    // Every client is served in one loop: whatever arrives is handled as it
    // comes, and each tick every connected client sends its input frame and
    // services its channel. Joining and the measured walk both run here.
    std::vector<bool> accepted(all.size(), false);
    long ticks = 0;
    auto period = std::chrono::microseconds(1000000 / rate);
    auto nextTick = std::chrono::steady_clock::now();
    auto serve = [&](std::chrono::steady_clock::time_point until) {
        TestClient::Bytes d;
        for (;;) {
            auto now = std::chrono::steady_clock::now();
            if (now >= nextTick) {
                // Fallen far behind (a stalled machine): no burst of old ticks.
                if (now - nextTick > 5 * period)
                    nextTick = now;
                PlayerInput input;
                input.milliseconds = static_cast<uint8_t>(1000 / rate);
                if (walk) {
                    input.actions = WalkActions(ticks, rate);
                    input.yaw = 0;
                } else {
                    input.actions = (ticks / 45) % 2 ? 2u : 16u;
                    input.yaw = static_cast<int16_t>(ticks * 37);
                }
                for (size_t i = 0; i < all.size(); ++i) {
                    if (!accepted[i])
                        continue;
                    all[i]->Tick(input);
                    // A long run would otherwise keep every record read.
                    all[i]->records.clear();
                }
                ++ticks;
                nextTick += period;
                continue;
            }
            if (now >= until)
                return;
            auto wait = std::min(nextTick, until) - now;
            int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
            if (poll(sockets.data(), sockets.size(), waitMs) <= 0)
                continue;
            for (size_t i = 0; i < sockets.size(); ++i) {
                if (!(sockets[i].revents & POLLIN))
                    continue;
                if (accepted[i]) {
                    all[i]->ReceivePending();
                    continue;
                }
                while (!accepted[i] && all[i]->ReceiveRaw(d, 0)) {
                    TestClient::HandshakeState state = all[i]->HandshakeStep(d);
                    if (state == TestClient::HandshakeState::Rejected) {
                        std::fprintf(stderr, "client %zu: not accepted (error %d)\n", i, all[i]->lastError);
                        std::exit(1);
                    }
                    if (state == TestClient::HandshakeState::Accepted) {
                        accepted[i] = true;
                        all[i]->Open();
                    }
                }
            }
        }
    };

    auto joinStart = std::chrono::steady_clock::now();
    auto joinDeadline = joinStart + std::chrono::seconds(joinSeconds);
    size_t playing = 0;
    while (playing < all.size() && std::chrono::steady_clock::now() < joinDeadline) {
        serve(std::min(joinDeadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
        playing = 0;
        for (auto& c : all)
            playing += c->IsPlaying() ? 1 : 0;
    }
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i]->IsPlaying()) {
            std::fprintf(stderr, "client %zu: never reached play\n", i);
            return 1;
        }
    }
    std::printf("all %d clients playing after %.2f s\n", clients,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - joinStart).count());

    for (auto& c : all) {
        c->bytesReceived = 0;
        c->datagramsReceived = 0;
    }
    std::vector<uint64_t> sentBefore;
    for (auto& c : all)
        sentBefore.push_back(c->GetPeer()->totals.bytesSent);
    double cpuBefore = serverPid ? ProcessCpuSeconds(serverPid) : -1.0;
    auto start = std::chrono::steady_clock::now();
    long ticksBefore = ticks;
    serve(start + std::chrono::seconds(seconds));
    ticks -= ticksBefore;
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
    if (clients > 0) {
        std::printf("server to client: %.0f bytes per client per s (%.1f datagrams per client per s)\n",
                    received / elapsed / clients, datagrams / elapsed / clients);
        std::printf("client to server: %.0f bytes per client per s\n", sent / elapsed / clients);
    }
    if (cpuBefore >= 0.0 && cpuAfter >= 0.0) {
        double steps = elapsed * serverFps;
        std::printf("server CPU: %.3f s over %.0f steps = %.3f ms per step (%.2f%% of one core)\n",
                    cpuAfter - cpuBefore, steps, (cpuAfter - cpuBefore) / steps * 1e3,
                    (cpuAfter - cpuBefore) / elapsed * 100.0);
    }
    for (auto& c : all)
        c->Close();
    return stillPlaying == clients ? 0 : 1;
}
