#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/channel/NetMessage.h"

// The valid bytes of a message.
inline std::vector<uint8_t> Bytes(const NetMessage& msg)
{
    return std::vector<uint8_t>(msg.GetData(), msg.GetData() + msg.GetSize());
}

// The bytes written so far (up to the cursor).
inline std::vector<uint8_t> Written(const NetMessage& msg)
{
    return std::vector<uint8_t>(msg.GetData(), msg.GetData() + msg.GetPosition());
}

// A message holding the given bytes, ready to read.
inline void Load(NetMessage& msg, const std::vector<uint8_t>& bytes)
{
    msg.Rewind();
    msg.ClearError();
    msg.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    msg.Finish();
    msg.Rewind();
}

inline void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A channel datagram: the sequence, no acknowledgement, then the body.
inline std::vector<uint8_t> Datagram(uint32_t sequence, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> d = {uint8_t(sequence >> 24), uint8_t(sequence >> 16), uint8_t(sequence >> 8), uint8_t(sequence),
                              0, 0, 0, 0};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}
