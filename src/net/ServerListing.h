#pragma once

#include <cstdint>

class NetManager;

// The server's road to the master-server listing: the availability check,
// key registration, reporting on the server's own socket, query datagrams
// and the state-change notice. This stand-in answers the availability check
// with "available" at once, accepts every call and sends nothing; the
// listing replies are installed in gServerListing when they exist.
class ServerListing {
public:
    virtual ~ServerListing() = default;

    // Availability check of the master list for the game name.
    virtual void StartAvailabilityCheck(const char* gameName);
    // 0 while waiting, 1 when available, anything else when not.
    virtual int PollAvailabilityCheck();
    // Key numbers 50..254 are taken, others ignored. The name text must stay
    // valid while the key is registered.
    virtual void RegisterKey(int key, const char* name);
    // Starts reporting on the server's socket; 0 on success, 3 when the
    // master's name does not resolve, 5 when the master sent no challenge.
    virtual int StartReporting(int socket, uint16_t portNetworkOrder, const char* gameName, bool isPublic,
                               NetManager* owner);
    // A query datagram (';' or FE FD) from an IPv4 source.
    virtual void HandleQuery(const uint8_t* data, int size, uint32_t address, uint16_t port);
    // Per-frame processing while reporting.
    virtual void Think();
    // The listed values changed: report them now.
    virtual void StateChanged();
    virtual void Shutdown();
};

extern ServerListing* gServerListing;

// Name under which the game is known to the listing service.
extern const char* const kListingGameName;

// Runs the availability check until it answers (10 ms between polls); true
// when the master list is available.
bool WaitForMasterServer();
