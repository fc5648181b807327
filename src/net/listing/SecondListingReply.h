#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ServerInfo;

// The status answer of the second listing service (also the report sent to
// its master). A text is a length byte that counts itself (text length + 1)
// followed by the text, cut to 254 bytes.
//   "EYE1" (4 raw bytes)
//   texts: game name "duskhammer", game port (decimal), server name, game
//          type, map name, version, passworded ("0"/"1"), used player
//          records, max players
//   rules: key text, value text, ..., then an empty text (the byte 01); a
//          rule with an empty key is left out
//   per used player record in slot order: a flag byte (1 name, 2 team,
//          4 colour, 8 score, 16 ping, 32 last text), then the flagged texts
//          in that order.
// Players that would take the answer past kSecondListingMaxReply are left
// out (the used player count says how many rows follow), then the rules
// that no longer fit beside them.

constexpr int kSecondListingMaxText = 254;
// One unfragmented datagram: the query is a single byte from an unchecked
// source, so the answer must not be much larger.
constexpr int kSecondListingMaxReply = 1400;

struct SecondListingRule {
    std::string key;
    std::string value;
};

// The rules in the listing's order: the ServerInfo values, then the Cfg
// table's (a missing or mistyped key reads as "", 0 or false) and the
// custom variables. Team rules only while MPCfg.GameMode is a team mode.
std::vector<SecondListingRule> CollectSecondListingRules(const ServerInfo& info, const char* osName);

std::vector<uint8_t> BuildSecondListingReply(const ServerInfo& info, uint16_t gamePort,
                                             const std::vector<SecondListingRule>& rules);
