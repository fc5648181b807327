/*
 * Implements the NET script library. Each function reads its Lua arguments through a Script
 * wrapper and looks up the engine's NetManager. When there is no manager it does nothing or
 * returns a neutral value (0, -1, false or nil). Messages travel between calls as handles:
 * MsgCreate and MsgReadFromFile register a new NetMessage, MsgWriteVar appends typed values, and
 * MsgReadVar reads them back with the same letters in the same order. MsgSend or MsgWriteToFile
 * removes the handle and hands the message on or frees it. Client ids pass through ClientArg, and
 * several setters also store the accepted value in the script's Cfg table.
 */
#include "net/manager/NetScriptLibrary.h"

#include "bindings/RendererCamera.h"
#include "bindings/ScriptHandles.h"
#include "bindings/ScriptLibraries.h"
#include "engine/Engine.h"
#include "net/channel/NetCodecs.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/replication/NetPhysicsHooks.h"
#include "script/Script.h"

#include <cmath>
#include <cstring>

// Script messages reach the scripts as handles of the handle table. A
// message the script made is its own until MsgSend (the manager takes it)
// or MsgWriteToFile (destroyed): both retire the handle, so a kept copy
// reads as null. The receive buffer lent to GetNetEvent is readable only,
// and only during that call.
//
// Value layout written by MsgWriteVar (little-endian), by type letter:
//   B 1 byte 1/0   b 1 byte   c 1 byte   e u32 entity reference
//   f f32          i i32      s text, 0  t u32 0 (read: skipped)
//   u u16          z text, 0x0A

namespace {

// Capacities given to NetMessage: 65536 bytes for messages built by MsgCreate, 1400 bytes for ones
// loaded by MsgReadFromFile.
constexpr int kScriptMessageCapacity = 65536;
constexpr int kFileMessageCapacity = 1400;
// Stored into gNetMessageTag by MsgSend just before it finishes a message.
constexpr int kMsgSendTag = 23;

// Null while there is no engine or the engine holds no manager, so every caller below checks it
// before use.
NetManager* Manager()
{
    return gEngine ? gEngine->netManager : nullptr;
}

// A client id as the script gave it: the manager compares it whole, so 256
// does not wrap onto client 0 but names no peer; neither does a number
// beyond the int range (-1 stands for it).
int32_t ClientArg(Script& script, int position, int defaultValue)
{
    int32_t id = script.GetInt(position, defaultValue);
    lua_State* L = script.GetState();
    // A missing argument keeps the caller's default (255 or 0). Otherwise the id stands only when
    // it equals the truncated number: 3.9 passes as 3 if GetInt gives 3, while a value GetInt
    // cannot hold whole fails the comparison and becomes -1.
    if (lua_isnoneornil(L, position))
        return id;
    return std::trunc(lua_tonumber(L, position)) == id ? id : -1;
}

// A message the script owns.
NetMessage* OwnMessageArg(Script& script, int position)
{
    // Only KindNetMessage is resolved, so the buffer lent to GetNetEvent is refused here and
    // cannot be written, sent or saved.
    return static_cast<NetMessage*>(
        ScriptHandles::Resolve(script.GetPointer(position, nullptr), ScriptHandles::KindNetMessage));
}

// A message the script may read: its own or the one lent to GetNetEvent.
NetMessage* ReadableMessageArg(Script& script, int position)
{
    void* handle = script.GetPointer(position, nullptr);
    // The script's own messages are tried first, then the lent receive buffer.
    if (void* own = ScriptHandles::Resolve(handle, ScriptHandles::KindNetMessage))
        return static_cast<NetMessage*>(own);
    return static_cast<NetMessage*>(ScriptHandles::Resolve(handle, ScriptHandles::KindReceivedNetMessage));
}

// Registers the message under a new handle and pushes that handle, always returning one value. If
// registration fails, the message is deleted and nil is pushed, so the caller never keeps
// ownership. The lambda is the deleter the handle table receives along with the message.
int PushNewMessage(Script& script, NetMessage* message)
{
    void* handle = ScriptHandles::Add(message, ScriptHandles::KindNetMessage,
                                      [](void* object) { delete static_cast<NetMessage*>(object); });
    if (!handle) {
        delete message;
        script.PushNil();
    } else {
        script.PushLightUserData(handle);
    }
    return 1;
}

int MsgCreate(lua_State* L)
{
    Script script(L, 0);
    return PushNewMessage(script, new NetMessage(kScriptMessageCapacity));
}

// Entity references need the manager's net ids; without one every entity
// is written as missing and read back as none.
NetPeerHost* ReferenceHost()
{
    return Manager();
}

// Appends one value to a script-owned message, chosen by the first letter of argument 2. An
// unknown or empty letter writes nothing, and an unknown or lent handle makes the call a no-op.
// The casts cut values that are out of range: 'b' with 300 writes 44, and 'u' with 70000 writes
// 4464.
int MsgWriteVar(lua_State* L)
{
    Script script(L, 0);
    NetMessage* message = OwnMessageArg(script, 1);
    if (!message)
        return 0;
    const char* type = script.GetString(2, "");
    switch (type[0]) {
    case 'B':
        message->WriteBool(script.GetBool(3, false));
        break;
    case 'b':
        message->WriteU8(static_cast<uint8_t>(script.GetInt(3, 0)));
        break;
    case 'c': {
        const char* text = script.GetString(3, "");
        // Only the first character is written; an empty text writes 0.
        message->WriteU8(static_cast<uint8_t>(text[0]));
        break;
    }
    case 'e': {
        Entity* entity = EntityArg(script, 3);
        NetPeerHost* host = ReferenceHost();
        if (host)
            WriteEntityRef(*message, *host, entity);
        else
            message->WriteU32(0xFFFFFFFFu);
        break;
    }
    case 'f':
        message->WriteFloat(script.GetFloat(3, 0.0f));
        break;
    case 'i':
        message->WriteI32(script.GetInt(3, 0));
        break;
    case 's':
        message->WriteString(script.GetString(3, ""));
        break;
    case 't':
        // Four zero bytes whose only reader is the 't' case of MsgReadVar, which skips them and
        // returns nil.
        message->WriteU32(0);
        break;
    case 'u':
        message->WriteU16(static_cast<uint16_t>(script.GetInt(3, 0)));
        break;
    case 'z': {
        const char* text = script.GetString(3, "");
        // The text goes out without a terminator and is followed by a line feed. A text that
        // itself holds a line feed therefore reads back through 'z' as two separate lines.
        message->WriteBytes(text, static_cast<int>(std::strlen(text)));
        message->WriteU8('\n');
        break;
    }
    default:
        break;
    }
    return 0;
}

// The text up to the next line feed, which is consumed; without one, the
// rest of the message.
void PushLine(Script& script, NetMessage& message)
{
    std::string line;
    // No error check here: at the end of the message the result is an empty text, never nil.
    while (!message.IsAtEnd()) {
        uint8_t c = message.ReadU8();
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    script.PushString(line.c_str());
}

// Reads one value in MsgWriteVar's layout from a script-owned message or the lent receive buffer.
// It pushes nil when the message is unknown, when the letter is unknown, or when the read runs
// past the end (HasError). Scripts must therefore read with the same letters in the same order as
// they wrote.
int MsgReadVar(lua_State* L)
{
    Script script(L, 0);
    NetMessage* message = ReadableMessageArg(script, 1);
    const char* type = script.GetString(2, "");
    if (!message) {
        script.PushNil();
        return 1;
    }
    // Drops any error left by an earlier read, so only this read's failure yields nil; the read
    // position is not moved back.
    message->ClearError();
    switch (type[0]) {
    case 'B': {
        bool v = message->ReadBool();
        message->HasError() ? script.PushNil() : script.PushBool(v);
        break;
    }
    case 'b': {
        int v = message->ReadU8();
        message->HasError() ? script.PushNil() : script.PushInt(v);
        break;
    }
    case 'c': {
        char text[2] = {static_cast<char>(message->ReadU8()), 0};
        message->HasError() ? script.PushNil() : script.PushString(text);
        break;
    }
    case 'e': {
        NetPeerHost* host = ReferenceHost();
        Entity* entity = nullptr;
        // Without a host the four bytes are still skipped, so later reads stay aligned with what
        // was written.
        if (host)
            entity = ReadEntityRef(*message, *host);
        else
            message->Skip(4);
        // A reference that resolves to no entity pushes nil, as does a failed read; otherwise the
        // script receives the entity's index.
        if (entity && !message->HasError())
            script.PushInt(Script::EntityIndex(entity));
        else
            script.PushNil();
        break;
    }
    case 'f': {
        float v = message->ReadFloat();
        message->HasError() ? script.PushNil() : script.PushFloat(v);
        break;
    }
    case 'i': {
        int32_t v = message->ReadI32();
        message->HasError() ? script.PushNil() : script.PushInt(v);
        break;
    }
    case 's': {
        String v = message->ReadString();
        message->HasError() ? script.PushNil() : script.PushString(v.Text());
        break;
    }
    case 't':
        // Skips the four bytes 't' wrote; the result is nil in every case.
        message->Skip(4);
        script.PushNil();
        break;
    case 'u': {
        int v = message->ReadU16();
        message->HasError() ? script.PushNil() : script.PushInt(v);
        break;
    }
    case 'z':
        PushLine(script, *message);
        break;
    default:
        script.PushNil();
        break;
    }
    return 1;
}

// Arguments are the handle, reliable (default true), exclusive (default false), client (default
// 255) and numbered (default false). The handle is removed before anything else, so the script's
// copy reads as null afterwards even when no manager takes the message.
int MsgSend(lua_State* L)
{
    Script script(L, 0);
    void* handle = script.GetPointer(1, nullptr);
    bool reliable = script.GetBool(2, true);
    bool exclusive = script.GetBool(3, false);
    int32_t client = ClientArg(script, 4, 255);
    bool numbered = script.GetBool(5, false);
    NetMessage* message = static_cast<NetMessage*>(ScriptHandles::Remove(handle, ScriptHandles::KindNetMessage));
    if (!message)
        return 0;
    gNetMessageTag = kMsgSendTag;
    message->Finish();
    if (NetManager* manager = Manager())
        manager->QueueScriptMessage(message, reliable ? 1 : 0, exclusive ? 1 : 0, client);
    else
        delete message; // no one to send it: freed, not leaked
    // The counter advances only for numbered sends, whether or not a manager took the message; the
    // first such send returns 0 and the next returns 1.
    if (!numbered)
        return 0;
    script.PushInt(NextNumberedSend());
    return 1;
}

// The default file name is menustate.ini. An empty name or an unknown handle returns false. The
// message is deleted in every case, including a failed write, so it cannot be retried.
int MsgWriteToFile(lua_State* L)
{
    Script script(L, 0);
    void* handle = script.GetPointer(1, nullptr);
    std::string name = script.GetString(2, "menustate.ini");
    NetMessage* message = static_cast<NetMessage*>(ScriptHandles::Remove(handle, ScriptHandles::KindNetMessage));
    bool written = message && !name.empty() && message->WriteToFile(name.c_str());
    delete message;
    script.PushBool(written);
    return 1;
}

// Loads into a fresh 1400-byte message. A failed read frees it and returns nil; a successful one
// is handed to the script like a message from MsgCreate.
int MsgReadFromFile(lua_State* L)
{
    Script script(L, 0);
    std::string name = script.GetString(1, "menustate.ini");
    if (name.empty()) {
        script.PushNil();
        return 1;
    }
    NetMessage* message = new NetMessage(kFileMessageCapacity);
    if (!message->ReadFromFile(name.c_str())) {
        delete message;
        script.PushNil();
        return 1;
    }
    return PushNewMessage(script, message);
}

int GetClientPing(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 255);
    NetManager* manager = Manager();
    // The manager's ping is floored to an int; without a manager the result is 0.
    script.PushInt(manager ? static_cast<int>(std::floor(manager->GetClientPing(client))) : 0);
    return 1;
}

int GetClientPacketLoss(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 255);
    NetManager* manager = Manager();
    // Loss is a fraction scaled to whole percent and floored, so 0.257 gives 25.
    script.PushInt(manager ? static_cast<int>(std::floor(manager->GetClientPacketLoss(client) * 100.0f)) : 0);
    return 1;
}

int GetClientID(lua_State* L)
{
    Script script(L, 0);
    NetManager* manager = Manager();
    script.PushInt(manager ? manager->GetClientID() : -1);
    return 1;
}

int LoadMapOnServer(lua_State* L)
{
    Script script(L, 0);
    String map(script.GetString(1, ""));
    if (NetManager* manager = Manager())
        manager->LoadMap(map);
    return 0;
}

int IsSpectator(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 255);
    NetManager* manager = Manager();
    script.PushBool(manager && manager->IsSpectator(client) != 0);
    return 1;
}

int SetSpectator(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 255);
    // Any nonzero number marks the client as a spectator.
    bool flag = script.GetInt(2, 0) != 0;
    if (NetManager* manager = Manager())
        manager->SetSpectator(client, flag ? 1 : 0);
    return 0;
}

int CanConnectNewClient(lua_State* L)
{
    Script script(L, 0);
    bool spectator = script.GetInt(1, 0) != 0;
    NetManager* manager = Manager();
    // False on a client or without a manager, whatever the free slots.
    script.PushBool(manager && manager->IsServer() && manager->CanConnectNewClient(spectator));
    return 1;
}

int Disconnect(lua_State*)
{
    NetManager* manager = Manager();
    // Disconnect acts only on a client. DisconnectClient and BanClient below act only on a server
    // and default to client 0.
    if (manager && !manager->IsServer())
        manager->Disconnect();
    return 0;
}

int DisconnectClient(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 0);
    NetManager* manager = Manager();
    if (manager && manager->IsServer())
        manager->DisconnectClient(client);
    return 0;
}

int BanClient(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 0);
    NetManager* manager = Manager();
    if (manager && manager->IsServer())
        manager->BanClient(client);
    return 0;
}

int ClientConnected(lua_State* L)
{
    Script script(L, 0);
    NetManager* manager = Manager();
    script.PushBool(manager && manager->IsConnectedClient());
    return 1;
}

int GetLastFrameLatency(lua_State* L)
{
    Script script(L, 0);
    NetManager* manager = Manager();
    script.PushInt(manager ? manager->GetLastFrameLatency() : 0);
    return 1;
}

// The statistics display is the renderer camera's; the server has none.
int SetStatsShow(lua_State* L)
{
    Script script(L, 0);
    SetRendererCameraFlag(Camera::kNetworkStats, script.GetBool(1, false));
    return 0;
}

int SetStatsNrToAvg(lua_State* L)
{
    Script script(L, 0);
    // Passed to the manager unchecked, with a default of 1.
    int count = script.GetInt(1, 1);
    if (NetManager* manager = Manager())
        manager->SetStatsNrToAvg(count);
    return 0;
}

int SetStatsUpdateDelay(lua_State* L)
{
    Script script(L, 0);
    int delay = script.GetInt(1, 1000);
    // A delay outside 1..65535 is dropped without touching the manager or Cfg. An accepted delay
    // is written to Cfg even when no manager exists.
    if (delay < 1 || delay > 65535)
        return 0;
    if (NetManager* manager = Manager())
        manager->statsPeriod = static_cast<uint32_t>(delay);
    gScript.DoString("Cfg.NetcodeStatsUpdateDelay = %d", delay);
    return 0;
}

int SetServerFramerate(lua_State* L)
{
    Script script(L, 0);
    int fps = script.GetInt(1, 25);
    // Same pattern as the delay: zero or negative rates are dropped, and an accepted one reaches
    // Cfg with or without a manager.
    if (fps <= 0)
        return 0;
    if (NetManager* manager = Manager())
        manager->SetServerFramerate(fps);
    gScript.DoString("Cfg.NetcodeServerFramerate = %d", fps);
    return 0;
}

int SetClientBandwidth(lua_State* L)
{
    Script script(L, 0);
    int bytesPerSecond = script.GetInt(1, -1);
    NetManager* manager = Manager();
    // Unlike the two setters above, Cfg is written only when a connected client applied the value;
    // the default is -1.
    if (!manager || !manager->IsConnectedClient())
        return 0;
    manager->SetClientBandwidth(bytesPerSecond);
    gScript.DoString("Cfg.NetcodeClientMaxBytesPerSecond = %d", bytesPerSecond);
    return 0;
}

int GetClientBandwidth(lua_State* L)
{
    Script script(L, 0);
    NetManager* manager = Manager();
    // -1 on a server or while not connected.
    script.PushInt(manager && manager->IsConnectedClient() ? manager->bandwidthLimit : -1);
    return 1;
}

int SetupGameSpyVariable(lua_State* L)
{
    Script script(L, 0);
    const char* name = script.GetString(1, "");
    bool isText = script.GetBool(2, false);
    const char* value = script.GetString(3, "");
    NetManager* manager = Manager();
    // Both listing-variable calls act only on a server; on a client they do nothing.
    if (manager && manager->IsServer())
        manager->SetupGameSpyVariable(name, isText, value);
    return 0;
}

int SetGameSpyVariable(lua_State* L)
{
    Script script(L, 0);
    const char* name = script.GetString(1, "");
    const char* value = script.GetString(2, "");
    NetManager* manager = Manager();
    if (manager && manager->IsServer())
        manager->SetGameSpyVariable(name, value);
    return 0;
}

int SetEnemyPredictionInterpolation(lua_State* L)
{
    Script script(L, 0);
    gNetPhysicsHooks->SetEnemyPredictionInterpolation(script.GetBool(1, false));
    return 0;
}

int SendVariable(lua_State* L)
{
    Script script(L, 0);
    int32_t client = ClientArg(script, 1, 0);
    const char* name = script.GetString(2, "");
    const char* value = script.GetString(3, "");
    // Passed to the manager on client and server alike, with a default of client 0.
    if (NetManager* manager = Manager())
        manager->SendVariable(client, name, value);
    return 0;
}

} // namespace

int NextNumberedSend()
{
    static int counter = 0;
    return counter++;
}

// Several names map to shared ScriptReturn functions instead of code in this file. The closing
// null pair ends the table, as luaL_Reg arrays require.
const luaL_Reg gNetLibraryEntries[] = {
    {"MsgCreate", MsgCreate},
    {"MsgWriteVar", MsgWriteVar},
    {"MsgReadVar", MsgReadVar},
    {"MsgSend", MsgSend},
    {"UpdatePlayerData", ScriptReturnNothing},
    {"GetClientPing", GetClientPing},
    {"GetClientPacketLoss", GetClientPacketLoss},
    {"ClientPingReset", ScriptReturnNothing},
    {"MsgWriteToFile", MsgWriteToFile},
    {"MsgReadFromFile", MsgReadFromFile},
    {"GetClientID", GetClientID},
    {"LoadMapOnServer", LoadMapOnServer},
    {"SendEmptyPacket", ScriptReturnNothing},
    {"IsSpectator", IsSpectator},
    {"SetSpectator", SetSpectator},
    {"GetPushLatency", ScriptReturnZero},
    {"SetPushLatency", ScriptReturnNothing},
    {"GetSimulatedLatency", ScriptReturnZero},
    {"SetSimulatedLatency", ScriptReturnNothing},
    {"CanConnectNewClient", CanConnectNewClient},
    {"Disconnect", Disconnect},
    {"DisconnectClient", DisconnectClient},
    {"BanClient", BanClient},
    {"ClientConnected", ClientConnected},
    {"PredictionOn", ScriptReturnTrue},
    {"UpdateFramerateLock", ScriptReturnNothing},
    {"GetLastFrameLatency", GetLastFrameLatency},
    {"SetStatsShow", SetStatsShow},
    {"SetStatsNrToAvg", SetStatsNrToAvg},
    {"SetStatsUpdateDelay", SetStatsUpdateDelay},
    {"SetServerFramerate", SetServerFramerate},
    {"SetClientBandwidth", SetClientBandwidth},
    {"GetClientBandwidth", GetClientBandwidth},
    {"SetupGameSpyVariable", SetupGameSpyVariable},
    {"SetGameSpyVariable", SetGameSpyVariable},
    {"SetEnemyPredictionInterpolation", SetEnemyPredictionInterpolation},
    {"SendVariable", SendVariable},
    {"RecordPlayersInfo", ScriptReturnNothing},
    {"IsPlayingRecording", ScriptReturnFalse},
    {"DemoPlay", ScriptReturnNothing},
    {"DemoRecord", ScriptReturnNothing},
    {"DemoStop", ScriptReturnNothing},
    {nullptr, nullptr},
};

void InstallNetScriptLibraries()
{
    // Installs the tables under the script names NET and GAMESPY.
    InstallScriptLibrary("NET", gNetLibraryEntries);
    InstallScriptLibrary("GAMESPY", gGameSpyLibraryEntries);
}
