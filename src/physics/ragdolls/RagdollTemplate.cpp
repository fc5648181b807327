#include "physics/ragdolls/RagdollTemplate.h"

RagdollTemplate::~RagdollTemplate()
{
    for (int i = 0; i < constraints.Count(); ++i) {
        delete constraints[i].data;
        delete constraints[i].limited;
    }
}
