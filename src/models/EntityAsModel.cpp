// Entity::AsModel lives with the models: only they know the Model type.
#include "models/Model.h"

Model* Entity::AsModel()
{
    return type == ENTITY_MODEL ? static_cast<Model*>(this) : nullptr;
}
