/*
 * Packs a net id and an entity class into one variable-length integer and unpacks them. Example:
 * id 3 with class 1 gives (3+1)*4+1 = 17, and reading 17 gives id (17>>2)-1 = 3 and class 1.
 */
#include "net/NetEntity.h"

#include "net/NetCodecs.h"
#include "net/NetMessage.h"

void WriteEntityHeader(NetMessage& msg, int32_t netId, int entityClass)
{
    WriteVarUInt(msg, (static_cast<uint32_t>(netId) + 1) * 4 + static_cast<uint32_t>(entityClass));
}

bool ReadEntityHeader(NetMessage& msg, int32_t& netId, int& entityClass)
{
    uint32_t value = ReadVarUInt(msg);
    netId = static_cast<int32_t>(value >> 2) - 1;
    entityClass = static_cast<int>(value & 3);
    // Values 0 to 3 decode to id -1 and are rejected.
    return !msg.HasError() && netId >= 0 && entityClass <= 1;
}
