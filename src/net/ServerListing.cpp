/*
 * Keeps the process-wide listing object as a file-local default and holds the game name. Every
 * ServerListing member is a no-op that reports success, and WaitForMasterServer blocks until the
 * availability check answers.
 */
#include "net/ServerListing.h"

#include "core/SystemInfo.h"

namespace {

ServerListing gOwnListing;

} // namespace

ServerListing* gServerListing = &gOwnListing;
const char* const kListingGameName = "duskhammer";

void ServerListing::StartAvailabilityCheck(const char*) {}
int ServerListing::PollAvailabilityCheck() { return 1; }
void ServerListing::RegisterKey(int, const char*) {}
int ServerListing::StartReporting(int, uint16_t, const char*, bool, NetManager*) { return 0; }
void ServerListing::HandleQuery(const uint8_t*, int, uint32_t, uint16_t) {}
void ServerListing::Think() {}
void ServerListing::StateChanged() {}
void ServerListing::Shutdown() {}

bool WaitForMasterServer()
{
    gServerListing->StartAvailabilityCheck(kListingGameName);
    SystemInfo system;
    int result;
    // With the default object, PollAvailabilityCheck answers 1 on the first poll, so the loop
    // sleeps once and returns true. An object that keeps answering 0 keeps the loop sleeping and
    // polling forever.
    do {
        system.Sleep(10);
        result = gServerListing->PollAvailabilityCheck();
    } while (result == 0);
    return result == 1;
}
