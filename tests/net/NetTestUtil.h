#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/NetMessage.h"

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
