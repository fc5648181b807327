#pragma once

#include "core/String.h"

class Texture;

// What textures and passes need of the World, which sits above this library:
// the level whose texture folder is searched last, and the frame-buffer
// textures passes bind or draw into. The World installs its implementation in
// gMaterialWorldHooks; the defaults are a program without a World.
class MaterialWorldHooks {
public:
    // Frame-buffer textures.
    static constexpr int kFrameBuffer = 0;
    static constexpr int kFirstExtra = 1;
    static constexpr int kSecondExtra = 2;

    virtual ~MaterialWorldHooks() = default;

    // The loaded level's name; empty without a World or a level.
    virtual String GetLevelName() { return String(); }
    // One of the World's frame-buffer textures; null when absent.
    virtual Texture* GetFrameBufferTexture(int which)
    {
        (void)which;
        return nullptr;
    }
};

extern MaterialWorldHooks* gMaterialWorldHooks;
