// Answer layout: see SecondListingReply.h.
#include "net/listing/SecondListingReply.h"

#include <cstring>

#include "net/listing/ServerInfo.h"
#include "net/listing/ListingGameName.h"

namespace {

void PutText(std::vector<uint8_t>& out, const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > kSecondListingMaxText)
        n = kSecondListingMaxText;
    out.push_back(static_cast<uint8_t>(n + 1));
    out.insert(out.end(), text, text + n);
}

size_t TextSize(const char* text)
{
    size_t n = std::strlen(text);
    return 1 + (n > kSecondListingMaxText ? kSecondListingMaxText : n);
}

int CountUsedPlayers(const ServerInfo& info)
{
    int n = 0;
    for (const ListingPlayer& p : info.players)
        n += p.inUse ? 1 : 0;
    return n;
}

// One player row: the flag byte and the texts it names.
std::vector<uint8_t> PlayerRow(const ServerInfo& info, const ListingPlayer& p)
{
    const char* team = nullptr;
    if (p.team >= 0 && p.team < ServerInfo::kSlots && info.teams[p.team].inUse)
        team = info.teams[p.team].name.Text();
    std::string score = std::to_string(p.score);
    std::string ping = std::to_string(p.ping);
    std::vector<uint8_t> row;
    row.push_back(static_cast<uint8_t>(1 | (team ? 2 : 0) | 4 | 8 | 16 | 32));
    PutText(row, p.name.Text());
    if (team)
        PutText(row, team);
    PutText(row, p.team == 1 ? "red" : "blue");
    PutText(row, score.c_str());
    PutText(row, ping.c_str());
    PutText(row, "");
    return row;
}

} // namespace

std::vector<uint8_t> BuildSecondListingReply(const ServerInfo& info, uint16_t gamePort,
                                             const std::vector<SecondListingRule>& rules)
{
    std::vector<uint8_t> out = {'E', 'Y', 'E', '1'};
    PutText(out, kListingGameName);
    PutText(out, std::to_string(gamePort).c_str());
    PutText(out, info.serverName.Text());
    PutText(out, info.gameType.Text());
    PutText(out, info.mapName.Text());
    PutText(out, info.version.Text());
    PutText(out, info.IsPassworded() ? "1" : "0");
    std::string maxPlayers = std::to_string(info.maxPlayers);
    // Room for the count as if every used player fitted: fewer take no more.
    size_t countRoom = TextSize(std::to_string(CountUsedPlayers(info)).c_str()) + TextSize(maxPlayers.c_str());

    // The header is at most 4 + 4 * 255 + 31 bytes, inside the limit. The
    // players come first for room (browsers show them), one byte stays for
    // the end of the rules, and the rules take what is left.
    std::vector<uint8_t> rows;
    int listed = 0;
    for (const ListingPlayer& p : info.players) {
        if (!p.inUse)
            continue;
        std::vector<uint8_t> row = PlayerRow(info, p);
        if (out.size() + countRoom + 1 + rows.size() + row.size() > kSecondListingMaxReply)
            break;
        rows.insert(rows.end(), row.begin(), row.end());
        ++listed;
    }
    PutText(out, std::to_string(listed).c_str());
    PutText(out, maxPlayers.c_str());
    for (const SecondListingRule& rule : rules) {
        // An empty key would read as the end of the rules (a custom key may
        // have an empty name).
        if (rule.key.empty())
            continue;
        size_t need = TextSize(rule.key.c_str()) + TextSize(rule.value.c_str());
        if (out.size() + need + 1 + rows.size() > kSecondListingMaxReply)
            continue;
        PutText(out, rule.key.c_str());
        PutText(out, rule.value.c_str());
    }
    PutText(out, "");
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}
