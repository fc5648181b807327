/*
 * Maps listing key numbers to the names replies carry. The constructor fills in the fixed standard
 * names, Register adds names for 50..254, and Name returns null for any key without one. The known
 * array marks which slots are set, because an unset slot of names still holds an empty string.
 */
#include "net/listing/ListingKeyNames.h"

namespace {

struct StandardKey {
    int key;
    const char* name;
};

const StandardKey kStandardKeys[] = {
    {1, "hostname"},       {3, "gamever"},      {5, "mapname"},      {6, "gametype"},   {7, "gamevariant"},
    {8, "numplayers"},     {9, "numteams"},     {10, "maxplayers"},  {11, "gamemode"},  {12, "teamplay"},
    {13, "fraglimit"},     {14, "teamfraglimit"}, {15, "timeelapsed"}, {16, "timelimit"}, {19, "password"},
    {21, "player_"},       {22, "score_"},      {24, "ping_"},       {25, "team_"},     {26, "deaths_"},
    {28, "team_t"},        {29, "score_t"},
};

} // namespace

ListingKeyNames::ListingKeyNames()
{
    for (const StandardKey& standard : kStandardKeys) {
        names[standard.key] = standard.name;
        known[standard.key] = true;
    }
}

void ListingKeyNames::Register(int key, const char* name)
{
    // Keys below 50 cannot be renamed, and a null name is ignored.
    if (key < kFirstRegistered || key > kLastRegistered || !name)
        return;
    names[key] = name;
    known[key] = true;
}

const char* ListingKeyNames::Name(int key) const
{
    if (key < 0 || key > kLastRegistered || !known[key])
        return nullptr;
    return names[key].c_str();
}
