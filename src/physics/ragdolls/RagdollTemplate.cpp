#include "physics/ragdolls/RagdollTemplate.h"

#include "physics/ragdolls/LevelRagdolls.h"

RagdollTemplate::RagdollTemplate(const String& key_, const String& path_) : key(key_), path(path_)
{
    // The world that lists this template deletes it through these hooks.
    LevelRagdolls::Install();
}

RagdollTemplate::~RagdollTemplate()
{
    for (int i = 0; i < constraints.Count(); ++i) {
        delete constraints[i].data;
        delete constraints[i].limited;
    }
}
