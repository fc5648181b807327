/*
 * Runs a second server listing beside the main one. StartSecondListing builds a SecondListing from
 * the server info and the SecondListingMaster setting, CheckSecondListing advances it with the
 * current time, and StopSecondListing deletes it. aseActive marks a listing that has started. Any
 * failure logs the listing's error text and stops, leaving aseActive at 0 and no object.
 */
#include <cstdio>

#include "core/LogFile.h"
#include "engine/Engine.h"
#include "net/listing/ListingReplySetting.h"
#include "net/manager/NetManager.h"
#include "net/listing/SecondListing.h"
#include "net/manager/SecondListingSettings.h"

void NetManager::StartSecondListing()
{
    // A second call while the listing runs does nothing.
    if (aseActive != 0)
        return;
    NetAddress master;
    MasterSetting setting = ReadMasterSetting("SecondListingMaster", master);
    char text[256];
    // Only an unresolved setting aborts; an empty one starts the listing with no master address.
    if (setting == EMasterUnresolved) {
        std::snprintf(text, sizeof(text), "All-Seeing Eye initialization returned: %s\n",
                      "the master's name does not resolve");
        gLog.Printf("%s", text);
        return;
    }
    delete secondListing;
    secondListing = new SecondListing(serverInfo, gEngine ? gEngine->systemInfo.osName.Text() : "");
    secondListing->SetReplyBytesPerSecond(ReadListingReplyBytesPerSecond());
    if (!secondListing->Start(localAddress.port, isPublic != 0, localAddress.address, master, GetTime())) {
        std::snprintf(text, sizeof(text), "All-Seeing Eye initialization returned: %s\n",
                      secondListing->GetErrorText().c_str());
        gLog.Printf("%s", text);
        StopSecondListing();
        return;
    }
    aseActive = 1;
}

void NetManager::CheckSecondListing()
{
    if (aseActive == 0 || !secondListing)
        return;
    if (secondListing->Check(GetTime()))
        return;
    char text[256];
    std::snprintf(text, sizeof(text), "Shutting down ASE, ASEQuery_check() returned: %s\n",
                  secondListing->GetErrorText().c_str());
    gLog.Printf("%s", text);
    StopSecondListing();
}

void NetManager::StopSecondListing()
{
    delete secondListing;
    secondListing = nullptr;
    aseActive = 0;
}
