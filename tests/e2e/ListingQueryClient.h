#pragma once

// A browser of our own for the listing queries on the game socket, written
// from the query forms alone:
//   challenge request: FE FD 09 id(4)                 -> 09 id(4) decimal text \0
//   three-flag query:  FE FD 00 id(4) r p t           -> 00 id(4) [rules][players][teams]
//   challenged query:  FE FD 00 id(4) challenge(4 BE) r p t 01
//                      -> up to 8 datagrams: 00 id(4) "splitnum\0" packet(u8, 0x80 on the last) parts
// Rules are key\0value\0 pairs ended by \0. In the three-flag answer a list
// is 00, a count byte, field names each \0, \0, then the values row by row;
// in the split answer a part is its number (00 rules, 01 players, 02 teams),
// then per field: name\0, start index (u8), values each \0, \0; then \0.
// The rules come in the first datagram only; a list part may stop at the end
// of a datagram without its closing bytes and go on in the next, opened
// again with its number (and its field's name and start index).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Waits until the socket has a datagram or the time is over.
inline bool WaitReadable(int fd, std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(left)) > 0;
}

class ListingQueryClient {
public:
    using Bytes = std::vector<uint8_t>;

    struct Listing {
        std::vector<std::pair<std::string, std::string>> rules;
        // Per list: field name -> values by row.
        std::map<std::string, std::vector<std::string>> players;
        std::map<std::string, std::vector<std::string>> teams;
        std::vector<std::string> playerFields;
        std::vector<std::string> teamFields;
        int playerCount = -1;
        int teamCount = -1;

        std::string Rule(const std::string& key) const
        {
            for (const auto& [k, v] : rules)
                if (k == key)
                    return v;
            return "<missing>";
        }
        bool HasRule(const std::string& key) const { return Rule(key) != "<missing>"; }
    };

    explicit ListingQueryClient(uint16_t serverPort_) : serverPort(serverPort_)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        ownPort = ntohs(local.sin_port);
    }
    ~ListingQueryClient() { close(fd); }
    ListingQueryClient(const ListingQueryClient&) = delete;
    ListingQueryClient& operator=(const ListingQueryClient&) = delete;

    uint16_t OwnPort() const { return ownPort; }

    void Send(const Bytes& datagram) { SendTo(serverPort, datagram); }
    // To another port of this machine (a master answering a server).
    void SendTo(uint16_t port, const Bytes& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }

    // Every datagram that arrives within the time.
    std::vector<Bytes> Receive(int timeoutMs, size_t stopAfter = SIZE_MAX)
    {
        std::vector<Bytes> got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < stopAfter && WaitReadable(fd, end)) {
            uint8_t buffer[65536];
            ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n >= 0)
                got.emplace_back(buffer, buffer + n);
        }
        return got;
    }

    static Bytes ChallengeRequest(const uint8_t id[4], bool withZeros = false)
    {
        Bytes out = {0xFE, 0xFD, 0x09, id[0], id[1], id[2], id[3]};
        if (withZeros)
            out.insert(out.end(), 4, 0);
        return out;
    }
    static Bytes ThreeFlagQuery(const uint8_t id[4], bool rules, bool players, bool teams)
    {
        return {0xFE, 0xFD, 0x00, id[0], id[1], id[2], id[3], Flag(rules), Flag(players), Flag(teams)};
    }
    static Bytes ChallengedQuery(const uint8_t id[4], int32_t challenge, bool rules, bool players, bool teams)
    {
        uint32_t c = static_cast<uint32_t>(challenge);
        return {0xFE, 0xFD, 0x00, id[0], id[1], id[2], id[3], uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8),
                uint8_t(c), Flag(rules), Flag(players), Flag(teams), 0x01};
    }

    // Expected bytes: each text followed by its \0; raw bytes as they are.
    static std::string Texts(std::initializer_list<std::string> texts)
    {
        std::string out;
        for (const std::string& text : texts)
            out += text + '\0';
        return out;
    }
    static std::string Raw(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

    // The challenge of a challenge answer; false when the bytes are not one.
    static bool ReadChallenge(const Bytes& answer, const uint8_t id[4], int32_t& challenge)
    {
        if (answer.size() < 7 || answer[0] != 0x09 || std::memcmp(answer.data() + 1, id, 4) != 0 || answer.back() != 0)
            return false;
        challenge = static_cast<int32_t>(std::stol(std::string(answer.begin() + 5, answer.end() - 1)));
        return true;
    }

    // Asks for a challenge and returns it; false without an answer.
    bool GetChallenge(const uint8_t id[4], int32_t& challenge)
    {
        Send(ChallengeRequest(id));
        std::vector<Bytes> got = Receive(2000, 1);
        return !got.empty() && ReadChallenge(got[0], id, challenge);
    }

    static bool ParseThreeFlag(const Bytes& answer, bool rules, bool players, bool teams, Listing& out)
    {
        Reader r(answer);
        if (r.Byte() != 0)
            return false;
        r.Skip(4);
        if (rules)
            ReadPairs(r, out.rules);
        if (players)
            ReadThreeFlagList(r, out.playerCount, out.playerFields, out.players);
        if (teams)
            ReadThreeFlagList(r, out.teamCount, out.teamFields, out.teams);
        return r.ok && r.AtEnd();
    }

    // The packets of a split answer in any order; false when one is missing
    // or malformed.
    static bool ParseSplit(std::vector<Bytes> packets, Listing& out)
    {
        std::map<int, Bytes> byIndex;
        int last = -1;
        for (Bytes& packet : packets) {
            if (packet.size() < 15 || packet[0] != 0 || std::memcmp(packet.data() + 5, "splitnum", 9) != 0)
                return false;
            int index = packet[14] & 0x7F;
            if (packet[14] & 0x80)
                last = index;
            byIndex[index] = packet;
        }
        if (last < 0 || static_cast<int>(byIndex.size()) != last + 1)
            return false;
        for (auto& [index, packet] : byIndex) {
            Reader r(packet);
            r.Skip(15);
            while (r.ok && !r.AtEnd()) {
                uint8_t part = r.Byte();
                if (part == 0 && index == 0) {
                    ReadPairs(r, out.rules);
                } else if (part == 1 || part == 2) {
                    auto& list = part == 1 ? out.players : out.teams;
                    auto& fields = part == 1 ? out.playerFields : out.teamFields;
                    while (r.ok && !r.AtEnd()) {
                        std::string field = r.Text();
                        if (field.empty())
                            break;
                        if (list.find(field) == list.end())
                            fields.push_back(field);
                        std::vector<std::string>& values = list[field];
                        size_t start = r.Byte();
                        if (start != values.size())
                            return false;
                        while (r.ok && !r.AtEnd()) {
                            std::string value = r.Text();
                            if (value.empty())
                                break;
                            values.push_back(value);
                        }
                    }
                } else {
                    return false;
                }
            }
            if (!r.ok)
                return false;
        }
        return true;
    }

private:
    static uint8_t Flag(bool on) { return on ? 0xFF : 0x00; }

    struct Reader {
        explicit Reader(const Bytes& b) : bytes(b) {}
        uint8_t Byte()
        {
            if (at >= bytes.size()) {
                ok = false;
                return 0;
            }
            return bytes[at++];
        }
        void Skip(size_t n)
        {
            if (bytes.size() - at < n)
                ok = false;
            else
                at += n;
        }
        std::string Text()
        {
            std::string text;
            for (;;) {
                uint8_t c = Byte();
                if (!ok || c == 0)
                    return text;
                text.push_back(static_cast<char>(c));
            }
        }
        bool AtEnd() const { return at == bytes.size(); }
        const Bytes& bytes;
        size_t at = 0;
        bool ok = true;
    };

    static void ReadPairs(Reader& r, std::vector<std::pair<std::string, std::string>>& pairs)
    {
        for (std::string key = r.Text(); r.ok && !key.empty(); key = r.Text()) {
            std::string value = r.Text();
            pairs.emplace_back(key, value);
        }
    }

    static void ReadThreeFlagList(Reader& r, int& count, std::vector<std::string>& fields,
                                  std::map<std::string, std::vector<std::string>>& list)
    {
        if (r.Byte() != 0)
            r.ok = false;
        count = r.Byte();
        for (std::string field = r.Text(); r.ok && !field.empty(); field = r.Text())
            fields.push_back(field);
        for (int row = 0; row < count && r.ok; ++row)
            for (const std::string& field : fields)
                list[field].push_back(r.Text());
    }

    int fd = -1;
    uint16_t serverPort = 0;
    uint16_t ownPort = 0;
};
