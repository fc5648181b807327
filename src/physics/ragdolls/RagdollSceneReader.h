#pragma once

class Model;
class RagdollTemplate;

// Reads a ragdoll template's bodies, constraints and actions from a physics
// scene file. The scene-file importer sits above the physics world, so it
// installs its reader here; the default reads nothing.
class RagdollSceneReader {
public:
    virtual ~RagdollSceneReader() = default;

    static RagdollSceneReader* Get();
    // Null restores the default.
    static void Set(RagdollSceneReader* reader);

    // Fills out from the scene file at path. False when the file does not
    // open, or when a body names no bone of the model's skeleton (logged);
    // the template is then not used.
    virtual bool Read(Model* model, const char* path, RagdollTemplate& out)
    {
        (void)model, (void)path, (void)out;
        return false;
    }
};
