#pragma once

// The map message a server sends in its channel when a client opens the
// connection or the map changes, read on its own from the raw bytes.
//
// Layout (little-endian, floats IEEE 754 single precision, no padding):
//   u8   11 (the map message's type)
//   map name: the characters and one zero byte
//   movement settings block:
//     u16  block length in bytes, counted from this field's first byte (151)
//     f32 x34, u8 (1 or 0), f32 x3: the fields of kMoveSettingsFields, in
//     that order (offsets from the block's first byte)
//   u32  map size (the scripts' Game_GetLevelMapSize of the map name)
//   u32  physics steps per second

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One field of the movement settings block: its offset from the block's
// first byte, its size (4: f32, 1: a bool byte) and its tuning table and key.
struct MoveSettingsField {
    int offset;
    int size;
    const char* name;
};

extern const MoveSettingsField kMoveSettingsFields[38];
constexpr int kMoveSettingsBlockSize = 151;

struct LoadMapMessage {
    std::string mapName;
    uint16_t blockLength = 0;
    // Per field of kMoveSettingsFields, the value (a bool as 0 or 1); the
    // fields a short block lacks stay absent.
    std::vector<float> fields;
    uint32_t mapSize = 0;
    uint32_t stepsPerSecond = 0;

    // The value of the field named "Table.Key"; NaN when absent.
    float Field(const char* name) const;
};

// The movement settings block at data; the bytes it takes (its length
// field), 0 when fewer bytes are there than the block says.
size_t ReadMoveSettingsBlock(const uint8_t* data, size_t size, LoadMapMessage& out);
// A whole map message at data (its type byte first); false when the type is
// another or the bytes end early. used gets the message's length.
bool ReadLoadMapMessage(const uint8_t* data, size_t size, LoadMapMessage& out, size_t* used = nullptr);
