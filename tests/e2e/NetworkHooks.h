#pragma once

#include <string>

// Script text for the network tests: the versions the test clients send, and
// what the network tells the scripts, printed where the test reads it.
inline const char* const NetworkHooks = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
function GetPlayerEntityByClient(id) return 0 end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    MsgBox("LOADED " .. name)
end
function Game:AfterNewClientConnected(id) MsgBox("JOINED " .. id) end
function Game:AfterClientDisconnected(id) MsgBox("LEFT " .. id) end
)";

inline const std::string kNetworkTestVersion = "1.4nv2";
inline const std::string kNetworkTestNetVersion = "dn7";
