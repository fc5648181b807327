/*
 * Supplies listing reply values from a ServerInfo record. It keeps fixed lists of server, player
 * and team key numbers, and the server keys also get the record's custom variable keys. Player and
 * team rows count only slots marked inUse, and a row index is mapped to the index-th used slot, so
 * free slots never show up as rows. Each value helper fills either a number or text and returns
 * true for a number, and Value turns the result into the reply string.
 */
#include "net/listing/ListingValues.h"

#include <iterator>

namespace {

// These are the keys ListKeys reports; ListingServerValue also answers some keys not listed here
// (7, 14, 15).
const int kListedServerKeys[] = {1, 3, 5, 6, 8, 9, 10, 11, 12, 13, 16, 19, 100, 101, 102};
// The order here is the column order of the player list, so 26 comes before 24.
const int kListedPlayerKeys[] = {21, 22, 26, 24, 25};
const int kListedTeamKeys[] = {28, 29};

// Number returns true and Text returns false; callers pass this back as the is-number flag.
bool Number(int value, int& number)
{
    number = value;
    return true;
}

bool Text(const String& value, String& text)
{
    text = value;
    return false;
}

// The slot of the index-th used record, or -1.
template <typename Slot>
int UsedSlot(const Slot (&slots)[ServerInfo::kSlots], int index)
{
    // A negative index finds no slot, so the caller falls back to empty text.
    if (index < 0)
        return -1;
    for (int slot = 0; slot < ServerInfo::kSlots; ++slot) {
        // The index counts down only on used slots. With slots 0 and 2 used and 1 free, index 1
        // becomes 0 at slot 0 and matches at slot 2.
        if (slots[slot].inUse && index-- == 0)
            return slot;
    }
    return -1;
}

template <typename Slot>
int CountUsed(const Slot (&slots)[ServerInfo::kSlots])
{
    int count = 0;
    for (const Slot& slot : slots)
        count += slot.inUse ? 1 : 0;
    return count;
}

} // namespace

int CountListedPlayers(const ServerInfo& info)
{
    return CountUsed(info.players);
}

int CountListedTeams(const ServerInfo& info)
{
    return CountUsed(info.teams);
}

bool ListingServerValue(const ServerInfo& info, int key, int& number, String& text)
{
    switch (key) {
    case 1: return Text(info.serverName, text);
    case 3: return Text(info.version, text);
    case 5: return Text(info.mapName, text);
    case 6: return Text(info.gameType, text);
    case 7: return Number(info.gameVariant, number);
    // Both counts come from the used slots, the same as Count, so they match the rows of the
    // lists.
    case 8: return Number(CountListedPlayers(info), number);
    case 9: return Number(CountListedTeams(info), number);
    case 10: return Number(info.maxPlayers, number);
    case 11: return Text(info.listingModeText, text);
    case 12: return Number(info.teamPlay, number);
    case 13: return Number(info.fragLimit, number);
    case 14: return Number(info.teamFragLimit, number);
    case 15: return Number(info.timeElapsed, number);
    case 16: return Number(info.timeLimit, number);
    // Keys 19 and 101 both report the password state as 0 or 1.
    case 19: return Number(info.IsPassworded() ? 1 : 0, number);
    case 100: return Number(info.maxSpectators, number);
    case 101: return Number(info.IsPassworded() ? 1 : 0, number);
    default: break;
    }
    // Keys above 102 are looked up among the custom variables, and the first variable with that
    // key wins.
    if (key > 102) {
        for (int i = 0; i < info.GetCustomVariableCount(); ++i) {
            const ListingVariable& variable = info.GetCustomVariable(i);
            if (variable.key == static_cast<uint32_t>(key))
                return variable.isText ? Text(variable.value, text) : Number(variable.number, number);
        }
    }
    // A key with no value gives empty text rather than a failure.
    return Text(String(""), text);
}

bool ListingPlayerValue(const ServerInfo& info, int key, int index, int& number, String& text)
{
    int slot = UsedSlot(info.players, index);
    if (slot >= 0) {
        const ListingPlayer& player = info.players[slot];
        switch (key) {
        case 21: return Text(player.name, text);
        case 22: return Number(player.score, number);
        case 24: return Number(player.ping, number);
        case 25: return Number(player.team, number);
        case 26: return Number(player.deaths, number);
        default: break;
        }
    }
    // A row past the used slots, or a key outside the player set, gives empty text.
    return Text(String(""), text);
}

bool ListingTeamValue(const ServerInfo& info, int key, int index, int& number, String& text)
{
    int slot = UsedSlot(info.teams, index);
    if (slot >= 0) {
        const ListingTeam& team = info.teams[slot];
        if (key == 28)
            return Text(team.name, text);
        if (key == 29)
            return Number(team.score, number);
    }
    return Text(String(""), text);
}

void ServerInfoListingSource::ListKeys(int keyType, std::vector<int>& keys)
{
    if (keyType == kListingServerKeys) {
        keys.assign(std::begin(kListedServerKeys), std::end(kListedServerKeys));
        // Custom variable keys follow the fixed ones in the record's order; the table reader drops
        // any without a registered name.
        for (int i = 0; i < info.GetCustomVariableCount(); ++i)
            keys.push_back(static_cast<int>(info.GetCustomVariableKey(i)));
    } else if (keyType == kListingPlayerKeys) {
        keys.assign(std::begin(kListedPlayerKeys), std::end(kListedPlayerKeys));
    } else {
        // Any other key type gets the team keys.
        keys.assign(std::begin(kListedTeamKeys), std::end(kListedTeamKeys));
    }
}

int ServerInfoListingSource::Count(int keyType)
{
    // Any key type other than the player keys counts teams, server keys included.
    return keyType == kListingPlayerKeys ? CountListedPlayers(info) : CountListedTeams(info);
}

std::string ServerInfoListingSource::Value(int keyType, int key, int index)
{
    int number = 0;
    String text;
    bool isNumber;
    if (keyType == kListingServerKeys)
        isNumber = ListingServerValue(info, key, number, text);
    else if (keyType == kListingPlayerKeys)
        isNumber = ListingPlayerValue(info, key, index, number, text);
    else
        isNumber = ListingTeamValue(info, key, index, number, text);
    // Numbers go through std::to_string, so a score of -3 becomes "-3".
    return isNumber ? std::to_string(number) : std::string(text.Text());
}
