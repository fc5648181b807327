/*
 * Collects the key/value rules for the second listing's answer from three places: ServerInfo
 * fields, the script's Cfg and MPCfg globals, and the server's custom variables. The Cfg readers
 * turn a missing or mistyped value into "", "0" or false, so every rule always has some text.
 * CollectSecondListingRules appends in a fixed order: base ServerInfo rules, team rules only in a
 * team mode, optional non-empty Cfg texts, "os", the cfg_ block, then the custom variables.
 * BuildSecondListingReply later drops rules with an empty key and rules that no longer fit.
 */
#include <cstring>
#include <string>

#include "net/listing/ListedLimitSettings.h"
#include "net/listing/SecondListingReply.h"
#include "net/listing/ServerInfo.h"
#include "script/Script.h"

namespace {

// Reads table.key from the script globals; when the script is not open, a default ScriptValue is
// returned without touching the globals.
ScriptValue Global(const char* table, const char* key)
{
    if (!gScript.IsOpen())
        return ScriptValue();
    return gScript.GetGlobals().GetField(table).GetField(key);
}

// The Cfg readers: a value of another type than the key's reads as the
// type's empty value.
std::string CfgText(const char* key)
{
    ScriptValue v = Global("Cfg", key);
    return v.IsString() ? v.ToString() : "";
}

// The server's own limits were checked at start and hold numbers; the
// game's limits go through their reader.
std::string CfgNumber(const char* key)
{
    // Keys listed in kListedLimitSettings are read through ReadCfgInteger; any other key is read
    // directly and falls back to 0 when it is not a number.
    for (const CfgSetting& setting : kListedLimitSettings) {
        if (std::strcmp(setting.key, key) == 0)
            return std::to_string(ReadCfgInteger(setting));
    }
    ScriptValue v = Global("Cfg", key);
    return std::to_string(v.IsNumber() ? v.ToInt() : 0);
}

bool CfgTruth(const char* key)
{
    ScriptValue v = Global("Cfg", key);
    // Only a real boolean true counts; the number 1 or the string "true" read as false.
    return v.IsBool() && v.ToBool();
}

std::string CfgTruthText(const char* key)
{
    return CfgTruth(key) ? "true" : "false";
}

bool IsTeamMode()
{
    ScriptValue mode = Global("MPCfg", "GameMode");
    // A missing or non-string GameMode means no team rules.
    if (!mode.IsString())
        return false;
    const char* text = mode.ToString();
    // An exact, case-sensitive match against the three team modes.
    return std::strcmp(text, "Team Deathmatch") == 0 || std::strcmp(text, "Capture The Flag") == 0 ||
           std::strcmp(text, "Last Man Standing") == 0;
}

// The vote keys in the order of the mask's characters.
const char* const kVoteKeys[20] = {
    "UserAllowBrightskins", "UserAllowBunnyhopping", "UserAllowForwardRJ", "UserBankick", "UserCaptureLimit",
    "UserFragLimit", "UserGameMode", "UserKick", "UserLMSLives", "UserMapChange",
    "UserMaxPlayers", "UserMaxSpectators", "UserPowerupDrop", "UserPowerups", "UserReloadMap",
    "UserTeamDamage", "UserTimeLimit", "UserWeaponRespawnTime", "UserWeaponsStay", "UserStartupWeapon",
};

std::string VoteMask()
{
    // Position i stands for kVoteKeys[i]; with only UserKick true, the mask is
    // "00000001000000000000".
    std::string mask(20, '0');
    for (int i = 0; i < 20; ++i) {
        if (CfgTruth(kVoteKeys[i]))
            mask[i] = '1';
    }
    return mask;
}

// Team 1 is red, every other team blue: the slot numbers (from 1) and
// score sums of each side.
void AddTeamRules(const ServerInfo& info, std::vector<SecondListingRule>& rules)
{
    int redScore = 0;
    int blueScore = 0;
    std::string red;
    std::string blue;
    for (int slot = 0; slot < ServerInfo::kSlots; ++slot) {
        const ListingPlayer& p = info.players[slot];
        if (!p.inUse)
            continue;
        // Team 1 goes to red and every other value, including negative ones, goes to blue.
        std::string& list = p.team == 1 ? red : blue;
        // Wrapping sums: a script may set any score.
        int& sum = p.team == 1 ? redScore : blueScore;
        // Unsigned addition wraps instead of overflowing a signed int; INT_MAX plus 1 gives
        // INT_MIN.
        sum = static_cast<int>(static_cast<unsigned>(sum) + static_cast<unsigned>(p.score));
        if (!list.empty())
            list += ' ';
        // Slots are listed from 1 and separated by spaces; red players in slots 0 and 3 give "1
        // 4".
        list += std::to_string(slot + 1);
    }
    rules.push_back({"redteamscore", std::to_string(redScore)});
    rules.push_back({"blueteamscore", std::to_string(blueScore)});
    rules.push_back({"redteam", red});
    rules.push_back({"blueteam", blue});
}

} // namespace

std::vector<SecondListingRule> CollectSecondListingRules(const ServerInfo& info, const char* osName)
{
    // These ServerInfo rules are always present, in this order, ahead of all the others.
    std::vector<SecondListingRule> rules = {
        {"gamevariant", std::to_string(info.gameVariant)},
        {"gamestate", info.gameState.Text()},
        {"teamplay", std::to_string(info.teamPlay)},
        {"fraglimit", std::to_string(info.fragLimit)},
        {"teamfraglimit", std::to_string(info.teamFragLimit)},
        {"timeelapsed", std::to_string(info.timeElapsed)},
        {"timelimit", std::to_string(info.timeLimit)},
        {"numplayers", std::to_string(info.playerCount)},
        {"numspectators", std::to_string(info.spectatorCount)},
        {"maxplayers", std::to_string(info.maxPlayers)},
        {"maxspectators", std::to_string(info.maxSpectators)},
    };
    if (IsTeamMode())
        AddTeamRules(info, rules);
    // Each pair is a rule name and its Cfg key; the rule is added only when the Cfg text is
    // non-empty.
    const std::pair<const char*, const char*> optional[] = {
        {"admin", "Admin"}, {"email", "Email"}, {"url", "URL"}, {"location", "Location"}, {"modname", "ModName"},
    };
    for (const auto& [rule, key] : optional) {
        std::string text = CfgText(key);
        if (!text.empty())
            rules.push_back({rule, text});
    }
    if (osName && osName[0])
        rules.push_back({"os", osName});
    // The cfg_ rules are always present. cfg_password only says whether Cfg.ServerPassword is a
    // non-empty string, never its text, and DHTVProxy always has an empty value.
    rules.insert(rules.end(), {
                                  {"cfg_allowbrightskins", CfgTruthText("AllowBrightskins")},
                                  {"cfg_allowbunnyhopping", CfgTruthText("AllowBunnyhopping")},
                                  {"cfg_allowforwardrj", CfgTruthText("AllowForwardRJ")},
                                  {"cfg_capturelimit", CfgNumber("CaptureLimit")},
                                  {"cfg_dedicatedserver", CfgTruthText("DedicatedServer")},
                                  {"cfg_fraglimit", CfgNumber("FragLimit")},
                                  {"cfg_gamemode", CfgText("GameMode")},
                                  {"cfg_limitfps", CfgTruthText("LimitServerFPS")},
                                  {"cfg_maxplayers", CfgNumber("MaxPlayers")},
                                  {"cfg_maxspectators", CfgNumber("MaxSpectators")},
                                  {"cfg_nowarmup", CfgTruthText("NoWarmup")},
                                  {"cfg_powerupdrop", CfgTruthText("PowerupDrop")},
                                  {"cfg_powerups", CfgTruthText("Powerups")},
                                  {"cfg_public", CfgTruthText("PublicServer")},
                                  {"cfg_serverfps", CfgNumber("ServerFPS")},
                                  {"cfg_servername", CfgText("ServerName")},
                                  {"cfg_serverport", CfgNumber("ServerPort")},
                                  {"cfg_password", CfgText("ServerPassword").empty() ? "0" : "1"},
                                  {"cfg_stopmatchonteamquit", CfgTruthText("StopMatchOnTeamQuit")},
                                  {"cfg_teamdamage", CfgTruthText("TeamDamage")},
                                  {"cfg_timelimit", CfgNumber("TimeLimit")},
                                  {"cfg_warmuptime", CfgNumber("WarmUpTime")},
                                  {"cfg_weaponrespawntime", CfgNumber("WeaponRespawnTime")},
                                  {"cfg_weaponsstay", CfgTruthText("WeaponsStay")},
                                  {"cfg_votingallowed", VoteMask()},
                                  {"DHTVProxy", ""},
                              });
    // Custom variables come last, in index order; one with an empty name is kept here and left out
    // by BuildSecondListingReply.
    for (int i = 0; i < info.GetCustomVariableCount(); ++i) {
        const ListingVariable& v = info.GetCustomVariable(i);
        rules.push_back({v.name.Text(), v.value.Text()});
    }
    return rules;
}
