// Building a ragdoll template: the integrity test of multiplayer model
// files, the scene file through the installed reader, the limits of what a
// ragdoll can hold, and the per-body parameters of the ".rde" ini file.
#include "physics/world/HavokWorld.h"

#include "core/Crc.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/Stream.h"
#include "engine/Engine.h"
#include "fs/FileSystem.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/RagdollIntegrity.h"
#include "physics/ragdolls/RagdollSceneReader.h"
#include "physics/ragdolls/RagdollTemplate.h"
#include "script/Script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum class Integrity { Genuine, Unreadable, Altered };

// Multiplayer model files ("mp-model-", gibs excepted) must be the file the
// game ships: its cksum is built in.
Integrity CheckModelFile(const char* path)
{
    if (!strstr(path, "mp-model-") || strstr(path, "gib.hke"))
        return Integrity::Genuine;
    Stream* s = gFileSystem.Open(path, "rb");
    if (!s)
        return Integrity::Unreadable;
    const int size = s->GetSize();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    const int got = size > 0 ? s->Read(bytes.data(), size) : 0;
    gFileSystem.Close(s);
    if (got != size)
        return Integrity::Altered;
    const bool genuine = kRagdollModelFileKnown && CrcBuffer(bytes.data(), bytes.size()) == kRagdollModelFileCrc;
    return genuine ? Integrity::Genuine : Integrity::Altered;
}

void RefuseAlteredModel()
{
    if (gEngine && gEngine->state == 3) {
        fputs("Critical error: error in ragdoll hke!!!\n", stderr);
        gScript.DoString("Exit()");
    } else {
        gScript.DoString(
            "DMENU.ShowMenu(); DuskMenu:ShowInfo( 'Critical error: error in ragdoll hke!!!', 'Exit()' )");
    }
}

// What a ragdoll cannot hold: its joint map keeps body indices as signed
// bytes, and every body needs vertices for its hull.
bool CanBuildRagdoll(const RagdollTemplate& t)
{
    if (t.bodies.Count() >= kMaxRagdollBodies) {
        gLog.Printf("Ragdoll '%s' has %d bodies; at most %d are supported\n", t.path.c_str(), t.bodies.Count(),
                    kMaxRagdollBodies - 1);
        return false;
    }
    for (int i = 0; i < t.bodies.Count(); ++i)
        if (t.bodies[i].vertices.Count() == 0) {
            gLog.Printf("Ragdoll '%s': body '%s' has no vertices\n", t.path.c_str(), t.bodies[i].name.c_str());
            return false;
        }
    return true;
}

// "Mass" -1 keeps the scene file's mass; anything else replaces it, a
// negative or non-numeric value counting as 0 (the instance then uses 10).
void ApplyMass(RagdollTemplateBody& body, const char* text)
{
    const double value = atof(text);
    if (value == -1.0)
        return;
    body.mass = std::isfinite(value) && value > 0.0 ? static_cast<float>(value) : 0.0f;
    body.flags |= RAGDOLL_TEMPLATE_MASS_SET;
}

void ApplyFloat(float& field, const char* text)
{
    if (text)
        field = static_cast<float>(atof(text));
}

void ApplyParameterFile(RagdollTemplate& t, const String& meshName)
{
    IniFile ini;
    if (!ini.Load(String("../Data/Models/") + meshName + ".rde"))
        return;
    for (int i = 0; i < t.bodies.Count(); ++i) {
        RagdollTemplateBody& body = t.bodies[i];
        const char* section = body.name.c_str();
        if (const char* mass = ini.GetValue(section, "Mass"))
            ApplyMass(body, mass);
        ApplyFloat(body.linearDamping, ini.GetValue(section, "LinearDamping"));
        ApplyFloat(body.angularDamping, ini.GetValue(section, "AngularDamping"));
        ApplyFloat(body.friction, ini.GetValue(section, "Friction"));
        ApplyFloat(body.restitution, ini.GetValue(section, "Restitution"));
    }
}

} // namespace

RagdollTemplate* HavokWorld::CreateRagdollTemplate(Model* model, const char* path)
{
    if (!path)
        return nullptr;
    switch (CheckModelFile(path)) {
    case Integrity::Genuine:
        break;
    case Integrity::Unreadable:
        return nullptr;
    case Integrity::Altered:
        RefuseAlteredModel();
        return nullptr;
    }
    RagdollTemplate* t = new RagdollTemplate(model ? model->fileName : String(""), String(path));
    if (!RagdollSceneReader::Get()->Read(model, path, *t) || !CanBuildRagdoll(*t)) {
        delete t;
        return nullptr;
    }
    if (model && model->mesh)
        ApplyParameterFile(*t, model->mesh->meshName);
    ragdollTemplates.Push(t);
    return t;
}
