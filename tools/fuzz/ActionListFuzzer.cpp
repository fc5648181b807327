// Feeds arbitrary bytes to a physics object's action list: as a save-stream
// action-list section (LoadActions) or as a run of network forms
// (ReadActions), on a body that sits in a real kit world. The world then
// steps with whatever was applied, the list is saved and the saved section
// must load back to the same types.
//
// Input: byte 0 bit 0 picks the road (0 section, 1 network forms); bit 1
// takes the body out of the world before reading. The rest is the data.
// Seeds: sections and forms written by the list's own writers.

#include "FuzzFiles.h"

#include "fs/MemFile.h"
#include "net/channel/NetMessage.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObjectActionList.h"
#include "physics/world/havokCollisionListener.h"

#include <cstdlib>
#include <vector>

namespace {

struct Scene {
    KitWorld world{KitWorldInfo()};
    KitBody* body;

    Scene()
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
        info.mass = 2.0f;
        body = new KitBody(info);
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

FuzzBytes SaveBytes(const PhysicsObjectActionList& list, const havokCollisionListener* listener)
{
    FuzzBytes buffer(4096);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    list.SaveActions(out, listener);
    buffer.resize(out.GetSize());
    return buffer;
}

std::vector<int> Types(const PhysicsObjectActionList& list)
{
    std::vector<int> out;
    for (int type = 0; type <= 7; ++type)
        if (list.FindAction(type))
            out.push_back(type);
    return out;
}

// One list with every type and a listener, written both ways.
std::vector<std::pair<std::string, FuzzBytes>> Seeds()
{
    Scene& scene = GetScene();
    PhysicsObjectActionList list(scene.body);
    const int types[] = {0, 1, 2, 3, 4, 5, 7};
    for (int type : types) {
        POActionRecord record;
        for (int i = 0; i < 7; ++i)
            record.values[i] = static_cast<float>(type + i) * 0.5f;
        record.flag = 1;
        list.SetAction(CreatePOAction(type, scene.body, record));
    }
    havokCollisionListener* listener = new havokCollisionListener(scene.body, 0.1f, 1.0f, 50.0f);
    FuzzBytes section = SaveBytes(list, listener);
    section.insert(section.begin(), 0);
    NetMessage forms(1024);
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        list.WriteActions(static_cast<uint32_t>(type), forms);
    FuzzBytes net(forms.GetData(), forms.GetData() + forms.GetPosition());
    net.insert(net.begin(), 1);
    listener->Release();
    return {{"writer_section", section}, {"writer_forms", net}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, Seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    Scene& scene = GetScene();
    const bool network = data[0] & 1;
    if (!(data[0] & 2))
        scene.world.AddBody(scene.body);
    scene.body->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    scene.body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
    scene.body->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));

    PhysicsObjectActionList list(scene.body);
    havokCollisionListener* listener = nullptr;
    FuzzBytes input(data + 1, data + size);
    if (network) {
        NetMessage message(static_cast<int>(input.size()) + 1);
        if (!input.empty())
            message.WriteBytes(input.data(), static_cast<int>(input.size()));
        message.SetReceived(static_cast<int>(input.size()));
        while (!message.IsAtEnd() && list.ReadActions(message)) {
        }
    } else {
        MemFile in;
        in.Attach(input.data(), static_cast<int>(input.size()), false);
        list.LoadActions(in, listener);
    }
    scene.world.AddBody(scene.body);
    list.AddActionsToWorld();
    scene.world.Step(1.0f / 45.0f);

    // What the list holds saves and loads back to the same types.
    FuzzBytes saved = SaveBytes(list, listener);
    PhysicsObjectActionList again(scene.body);
    havokCollisionListener* listenerAgain = nullptr;
    MemFile in;
    in.Attach(saved.data(), static_cast<int>(saved.size()), false);
    if (!again.LoadActions(in, listenerAgain) || Types(again) != Types(list) ||
        (listenerAgain == nullptr) != (listener == nullptr))
        std::abort();

    again.ClearActions();
    list.ClearActions();
    if (listener)
        listener->Release();
    if (listenerAgain)
        listenerAgain->Release();
    scene.world.RemoveBody(scene.body);
    return 0;
}
