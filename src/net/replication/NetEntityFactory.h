#pragma once

#include <cstdint>

class Entity;
class NetEntity;

// The server's record of a newly synchronised entity: a MeshNetEntity for a
// world mesh, a ModelNetEntity for a model, none for any other type.
NetEntity* MakeNetEntityRecord(Entity* entity, int32_t netId);
