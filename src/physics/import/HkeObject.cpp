/*
 * Matches an object's type keyword against a given name and builds its default "<type>_<n>" name.
 */
#include "physics/import/HkeObject.h"

#include <cstring>

bool HkeObject::IsType(const char* typeName) const
{
    return typeName && std::strcmp(GetTypeName(), typeName) == 0;
}

void HkeObject::MakeDefaultName(int counter)
{
    name = std::string(GetTypeName()) + "_" + std::to_string(counter);
}
