// Answers to the browsers' queries on the game socket.
//
// Three-flag answer, one datagram of at most 1400 bytes:
//   00, id (the 4 bytes of the query)
//   rules, when asked:   (key \0 value \0)*, \0
//   players, when asked: 00, count (u8), (field name \0)*, \0, then per row each field's value \0
//   teams, when asked:   as players
//   Rules that do not fit are left out, then rows from the end of the lists.
//
// Challenge answer: 09, id (4), the challenge as signed decimal text, \0.
//
// Split answer, at most 8 datagrams of at most 1400 bytes, each:
//   00, id (4), "splitnum" \0, packet (u8: index from 0, +0x80 on the last), then parts:
//   rules part:  00, (key \0 value \0)*, \0
//   player part: 01, (field name \0, start index (u8), (value \0)*, \0)*, \0
//   team part:   02, as players
//   The rules stay in the first datagram (browsers read them there only);
//   rules that do not fit are left out. A player or team part that does not
//   fit ends the datagram where it stands, without closing bytes, and goes
//   on in the next one, opened again there; a field goes on under its name
//   with the row index of its first value there.
#include "net/listing/ListingAnswers.h"

#include <cstring>

namespace {

constexpr size_t kSplitPacketByte = 14;

std::string Cut(std::string text)
{
    if (text.size() > kListingMaxText)
        text.resize(kListingMaxText);
    return text;
}

void ReadList(ListingSource& source, const ListingKeyNames& names, int keyType, ListingList& list)
{
    std::vector<int> keys;
    source.ListKeys(keyType, keys);
    int rows = source.Count(keyType);
    list.rows = rows < 0 ? 0 : rows > 255 ? 255 : rows;
    for (int key : keys) {
        const char* name = names.Name(key);
        if (!name || !name[0])
            continue;
        list.fields.push_back(Cut(name));
        std::vector<std::string>& column = list.columns.emplace_back();
        for (int row = 0; row < list.rows; ++row)
            column.push_back(Cut(source.Value(keyType, key, row)));
    }
}

void Put(ListingDatagram& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

size_t TextSize(const std::string& text)
{
    return text.size() + 1;
}

size_t RowSize(const ListingList& list, int row)
{
    size_t size = 0;
    for (const std::vector<std::string>& column : list.columns)
        size += TextSize(column[row]);
    return size;
}

// 00, count, field names, \0.
size_t ListHeadSize(const ListingList& list)
{
    size_t size = 3;
    for (const std::string& field : list.fields)
        size += TextSize(field);
    return size;
}

void PutThreeFlagList(ListingDatagram& out, const ListingList& list, size_t& room)
{
    int rows = 0;
    while (rows < list.rows && RowSize(list, rows) <= room) {
        room -= RowSize(list, rows);
        ++rows;
    }
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(rows));
    for (const std::string& field : list.fields)
        Put(out, field);
    out.push_back(0);
    for (int row = 0; row < rows; ++row) {
        for (const std::vector<std::string>& column : list.columns)
            Put(out, column[row]);
    }
}

// Writes the split answer's datagrams; a part is reopened in each datagram
// it goes on in.
class SplitWriter {
public:
    explicit SplitWriter(const uint8_t id_[4]) { std::memcpy(id, id_, 4); }

    // Opens the part where its number, its first entry and its end fit;
    // false once the eighth datagram is full.
    bool Open(uint8_t part, size_t firstEntry = 0)
    {
        if (packets.empty() && !NextPacket())
            return false;
        if (Room() < firstEntry + 2 && !NextPacket()) {
            stopped = true;
            return false;
        }
        this->part = part;
        packets.back().push_back(part);
        return true;
    }
    // Whether `size` bytes plus the closing bytes still owed (one for the
    // part, one more inside a field) fit the current datagram.
    bool Fits(size_t size, bool inField = false) const { return Room() >= size + (inField ? 2 : 1); }
    // Makes room for `size` bytes plus the closing bytes still owed, carrying
    // the part and the field on into the next datagram.
    bool Ensure(size_t size, const std::string* field = nullptr, int startIndex = 0)
    {
        if (Fits(size, field != nullptr))
            return true;
        if (!NextPacket()) {
            stopped = true;
            return false;
        }
        packets.back().push_back(part);
        if (field) {
            Put(packets.back(), *field);
            packets.back().push_back(static_cast<uint8_t>(startIndex));
        }
        return true;
    }
    void Text(const std::string& text) { Put(packets.back(), text); }
    void Byte(uint8_t value) { packets.back().push_back(value); }
    bool Stopped() const { return stopped; }

    std::vector<ListingDatagram> Finish()
    {
        if (!packets.empty())
            packets.back()[kSplitPacketByte] |= 0x80;
        return std::move(packets);
    }

private:
    size_t Room() const { return kListingDatagramLimit - packets.back().size(); }
    bool NextPacket()
    {
        if (packets.size() >= kListingMaxSplitDatagrams)
            return false;
        ListingDatagram& packet = packets.emplace_back(ListingHeader(0, id));
        Put(packet, "splitnum");
        packet.push_back(static_cast<uint8_t>(packets.size() - 1));
        return true;
    }

    uint8_t id[4];
    uint8_t part = 0;
    bool stopped = false;
    std::vector<ListingDatagram> packets;
};

void WriteRules(SplitWriter& writer, const ListingTable& table)
{
    if (!writer.Open(0))
        return;
    for (const auto& [key, value] : table.rules) {
        if (!writer.Fits(TextSize(key) + TextSize(value)))
            continue;
        writer.Text(key);
        writer.Text(value);
    }
    writer.Byte(0);
}

void WriteList(SplitWriter& writer, uint8_t part, const ListingList& list)
{
    // The first field's name, start index, first value and end.
    size_t first = list.rows > 0 ? TextSize(list.fields[0]) + 1 + TextSize(list.columns[0][0]) + 1 : 0;
    if (writer.Stopped() || !writer.Open(part, first))
        return;
    if (list.rows > 0) {
        for (size_t f = 0; f < list.fields.size(); ++f) {
            const std::string& field = list.fields[f];
            // The name, the start index, the first value and the field's end.
            if (!writer.Ensure(TextSize(field) + 1 + TextSize(list.columns[f][0]) + 1))
                return;
            writer.Text(field);
            writer.Byte(0);
            for (int row = 0; row < list.rows; ++row) {
                const std::string& value = list.columns[f][row];
                if (!writer.Ensure(TextSize(value), &field, row))
                    return;
                writer.Text(value);
            }
            writer.Byte(0);
        }
    }
    writer.Byte(0);
}

} // namespace

ListingDatagram ListingHeader(uint8_t kind, const uint8_t id[4])
{
    ListingDatagram out{kind, id[0], id[1], id[2], id[3]};
    out.reserve(kListingDatagramLimit);
    return out;
}

ListingTable ReadListingTable(ListingSource& source, const ListingKeyNames& names)
{
    ListingTable table;
    std::vector<int> keys;
    source.ListKeys(kListingServerKeys, keys);
    for (int key : keys) {
        const char* name = names.Name(key);
        if (name && name[0])
            table.rules.emplace_back(Cut(name), Cut(source.Value(kListingServerKeys, key, 0)));
    }
    ReadList(source, names, kListingPlayerKeys, table.players);
    ReadList(source, names, kListingTeamKeys, table.teams);
    return table;
}

ListingDatagram BuildThreeFlagAnswer(const uint8_t id[4], const ListingTable& table, bool rules, bool players,
                                     bool teams)
{
    ListingDatagram out = ListingHeader(0, id);
    size_t fixed = out.size() + (rules ? 1 : 0) + (players ? ListHeadSize(table.players) : 0) +
                   (teams ? ListHeadSize(table.teams) : 0);
    size_t room = fixed < kListingDatagramLimit ? kListingDatagramLimit - fixed : 0;
    if (rules) {
        for (const auto& [key, value] : table.rules) {
            size_t size = TextSize(key) + TextSize(value);
            if (size > room)
                continue;
            room -= size;
            Put(out, key);
            Put(out, value);
        }
        out.push_back(0);
    }
    if (players)
        PutThreeFlagList(out, table.players, room);
    if (teams)
        PutThreeFlagList(out, table.teams, room);
    return out;
}

ListingDatagram BuildChallengeAnswer(const uint8_t id[4], int32_t challenge)
{
    ListingDatagram out = ListingHeader(9, id);
    Put(out, std::to_string(challenge));
    return out;
}

std::vector<ListingDatagram> BuildSplitAnswer(const uint8_t id[4], const ListingTable& table, bool rules,
                                              bool players, bool teams)
{
    SplitWriter writer(id);
    if (rules)
        WriteRules(writer, table);
    if (players)
        WriteList(writer, 1, table.players);
    if (teams)
        WriteList(writer, 2, table.teams);
    std::vector<ListingDatagram> packets = writer.Finish();
    if (packets.empty()) {
        // Nothing asked: one datagram with the header alone.
        SplitWriter empty(id);
        empty.Open(0);
        packets = empty.Finish();
        packets.back().pop_back();
    }
    return packets;
}
