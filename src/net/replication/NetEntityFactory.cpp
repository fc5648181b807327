/*
 * Chooses the record class from the entity's type alone; each record starts with only its net id
 * and no host, and a null entity gives null.
 */
#include "net/replication/NetEntityFactory.h"

#include "net/replication/MeshNetEntity.h"
#include "net/replication/ModelNetEntity.h"
#include "world/Entity.h"

NetEntity* MakeNetEntityRecord(Entity* entity, int32_t netId)
{
    if (!entity)
        return nullptr;
    if (entity->type == ENTITY_WORLDMESH)
        return new MeshNetEntity(netId);
    if (entity->type == ENTITY_MODEL)
        return new ModelNetEntity(netId);
    return nullptr;
}
