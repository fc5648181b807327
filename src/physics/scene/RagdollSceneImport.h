#pragma once

#include "physics/ragdolls/RagdollSceneReader.h"

// Reads ragdoll templates from physics scene files through the importer:
// the bodies (named after the model's bones), the joints the scene's
// constraint solvers hold, and its dashpots and springs.
class RagdollSceneImport : public RagdollSceneReader {
public:
    static RagdollSceneImport* Get();
    bool Read(Model* model, const char* path, RagdollTemplate& out) override;
};
