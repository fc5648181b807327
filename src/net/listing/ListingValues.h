#pragma once

#include "core/String.h"
#include "net/listing/ListingSource.h"
#include "net/listing/ServerInfo.h"

// The listing record's values by key number. Each reader gives true when the
// value is a number (in `number`), false when it is text (in `text`).
bool ListingServerValue(const ServerInfo& info, int key, int& number, String& text);
// The index counts used player slots in slot order.
bool ListingPlayerValue(const ServerInfo& info, int key, int index, int& number, String& text);
bool ListingTeamValue(const ServerInfo& info, int key, int index, int& number, String& text);
int CountListedPlayers(const ServerInfo& info);
int CountListedTeams(const ServerInfo& info);

// The listing record as the reply builders read it.
class ServerInfoListingSource : public ListingSource {
public:
    explicit ServerInfoListingSource(const ServerInfo& info_) : info(info_) {}
    void ListKeys(int keyType, std::vector<int>& keys) override;
    int Count(int keyType) override;
    std::string Value(int keyType, int key, int index) override;

private:
    const ServerInfo& info;
};
