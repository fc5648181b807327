#pragma once

#include "NetManagerFixture.h"

#include "engine/Engine.h"
#include "net/manager/NetScriptLibrary.h"

#include <string>

// A server manager inside an Engine, with NET and GAMESPY registered, for
// tests that drive the libraries as a game script would.
class NetLibraryFixture : public NetManagerFixture {
protected:
    void SetUp() override
    {
        InstallNetScriptLibraries();
        engine.state = Engine::StateDedicatedServer;
        gEngine = &engine;
        NetManagerFixture::SetUp();
        engine.netManager = manager.get();
    }
    void TearDown() override
    {
        engine.netManager = nullptr;
        NetManagerFixture::TearDown();
        gEngine = nullptr;
    }

    std::string Text(const char* name) { return gScript.GetGlobals().GetField(name).ToString(); }

    Engine engine;
};
