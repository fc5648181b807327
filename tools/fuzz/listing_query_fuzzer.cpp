// Feeds datagrams to the listing's query handler, on a listing record the
// input also shapes. Input: 4 bytes of record shape, then the datagram.
//   byte 0, 1: which player slots are used (bit per slot)
//   byte 2:    length of each player name and custom text value (0..255)
//   byte 3:    custom keys (low 6 bits); bit 7: a challenged query gets the
//              right challenge patched in, so the split answers are reached
// Every answer must keep to the datagram limits.

#include "FuzzFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "net/listing/ListingChallenge.h"
#include "net/listing/ListingService.h"
#include "net/listing/ListingValues.h"

namespace {

const uint8_t kSecret[16] = {7, 1, 7, 2, 7, 3, 7, 4, 7, 5, 7, 6, 7, 7, 7, 8};
const uint32_t kAddress = 0x0100007F; // 127.0.0.1 as the socket delivers it
const uint16_t kPort = 40000;
const uint64_t kNow = 123456789;

FuzzBytes Seed(std::initializer_list<uint8_t> shape, std::initializer_list<uint8_t> datagram)
{
    FuzzBytes out(shape);
    out.insert(out.end(), datagram);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv,
                   {{"three_flag", Seed({0x21, 0x00, 8, 2}, {0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF})},
                    {"challenge", Seed({0x01, 0x00, 8, 0}, {0xFE, 0xFD, 0x09, 1, 2, 3, 4})},
                    {"challenged_long", Seed({0xFF, 0xFF, 200, 0xBF}, {0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0, 0, 0, 0,
                                                                       0xFF, 0xFF, 0xFF, 0x01})},
                    {"semicolon", Seed({0, 0, 0, 0}, {';', 'x'})}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    ServerInfo info;
    uint16_t used = static_cast<uint16_t>(data[0] | data[1] << 8);
    std::string text(data[2], 'n');
    for (int slot = 0; slot < ServerInfo::kSlots; ++slot) {
        if (used & (1 << slot)) {
            info.players[slot].inUse = true;
            info.players[slot].name = String(text.c_str());
            info.players[slot].score = -slot;
        }
    }
    ListingKeyNames names;
    for (int i = 0; i < (data[3] & 0x3F); ++i) {
        ListingVariable variable;
        variable.key = static_cast<uint32_t>(103 + i);
        variable.name = String(("key" + std::to_string(i)).c_str());
        variable.isText = (i & 1) != 0;
        variable.value = String(text.c_str());
        info.customVariables.Push(variable);
        names.Register(103 + i, variable.name.Text());
    }
    names.Register(100, "max_spectators");
    names.Register(101, "passworded");
    names.Register(102, "DHTVProxy");

    FuzzBytes datagram(data + 4, data + size);
    if ((data[3] & 0x80) && datagram.size() == 15) {
        int32_t challenge = ListingChallenge(kSecret).Issue(kAddress, kPort, kNow);
        for (int i = 0; i < 4; ++i)
            datagram[7 + i] = static_cast<uint8_t>(static_cast<uint32_t>(challenge) >> (24 - 8 * i));
    }

    ServerInfoListingSource source(info);
    size_t answers = 0;
    ListingService service(names, source, [&](uint32_t address, uint16_t port, const ListingDatagram& answer) {
        if (address != kAddress || port != kPort || answer.empty() || answer.size() > kListingDatagramLimit)
            std::abort();
        ++answers;
    });
    service.SetChallengeSecret(kSecret);
    service.HandleQuery(datagram.data(), datagram.size(), kAddress, kPort, kNow);
    if (answers > kListingMaxSplitDatagrams)
        std::abort();
    return 0;
}
