#include "physics/scene/HkeSceneLoader.h"
#include "physics/scene/RagdollSceneImport.h"

#include "fs/FileSystem.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitInputStream.h"
#include "physics/kit/KitMoppCode.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

namespace {

// The separate world the scene is imported into: the level's bodies are
// built from its records, then it goes.
KitWorldInfo ImportWorldInfo()
{
    KitWorldInfo info;
    info.broadphaseHalfExtent = 1500.0f; // a 3000-unit box
    info.collisionTolerance = 0.1f;
    return info;
}

// A fixed level body over the mesh; null when the mesh gives no triangles.
KitBody* MakeLevelBody(const HkeMesh& mesh, const char* scenePath, const char* bodyName, float scale,
                       HkeSceneLevelBody& made)
{
    made.name = bodyName;
    made.vertices = static_cast<int>(mesh.vertices.size());
    made.triangles = mesh.GetTriangleCount();
    std::vector<Vector3> positions(mesh.vertices.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = mesh.vertices[i] * scale;
    KitShape* shape = KitShape::CreateTriangleMesh32(positions.data(), made.vertices, mesh.indices.data(),
                                                     made.triangles * 3, 0.05f);
    if (!shape)
        return nullptr;

    String directory;
    const String path = HavokWorld::GetSceneMoppFilePath(scenePath, bodyName, made.vertices, &directory);
    KitMoppCode* code = nullptr;
    made.mopp = HKE_SCENE_MOPP_NONE;
    if (path.Length() > 0) {
        // The cache folder's parents too: a data tree without map files has none.
        gFileSystem.MakeDirectory("../Data");
        gFileSystem.MakeDirectory("../Data/Maps");
        gFileSystem.MakeDirectory("../Data/Maps/MOPPCode");
        gFileSystem.MakeDirectory(directory.c_str());
        code = HavokWorld::ReadMoppFile(path, *shape);
        made.mopp = HKE_SCENE_MOPP_READ;
    }
    if (!code) {
        code = shape->CompileMoppCode();
        made.mopp = HKE_SCENE_MOPP_NONE;
        if (path.Length() > 0) {
            HavokWorld::WriteMoppFile(path, *shape, *code);
            made.mopp = HKE_SCENE_MOPP_BUILT;
        }
    }
    shape->AttachMoppCode(code);

    KitBodyInfo info;
    info.shape = shape;
    info.motionType = KIT_MOTION_FIXED;
    info.filterInfo = MakeCollisionFilterInfo(1, 0);
    info.mass = 10.0f;
    info.friction = 0.5f;
    info.restitution = 0.5f;
    // The vertices carry the placement: the body stays at the origin.
    info.position = Vector3(0.0f, 0.0f, 0.0f) * scale;
    return new KitBody(info);
}

} // namespace

HkeSceneLoader* HkeSceneLoader::Get()
{
    static HkeSceneLoader loader;
    return &loader;
}

void HkeSceneLoader::LoadScene(PhysicsWorld& world, const char* path, float scale)
{
    lastLoad.clear();
    std::unique_ptr<KitInputStream> stream = KitInputStream::Open(path);
    if (!stream || !stream->IsOk())
        return;
    KitWorld importWorld(ImportWorldInfo());
    HkeWorld scene(&importWorld);
    {
        HkeErrorContext context;
        HkeTokenizer tokenizer(*stream);
        // Whatever bodies the import kept are built, reported or not.
        scene.Import(tokenizer, context);
    }
    HavokWorld& level = *world.GetLevel();
    for (int i = 0; i < scene.GetRigidBodyCount(); ++i) {
        const HkeRigidBody* body = scene.GetRigidBody(i);
        // A body whose first primitive has no geometry (a sphere) gives no level body.
        const HkeMesh* mesh = body->GetPrimitiveCount() > 0 ? body->GetPrimitive(0)->GetGeometry() : nullptr;
        if (!mesh)
            continue;
        HkeSceneLevelBody made;
        KitBody* levelBody = MakeLevelBody(*mesh, path, body->GetName(), scale, made);
        if (!levelBody)
            continue;
        level.GetKitWorld()->AddBody(levelBody);
        level.levelBodies.Push(levelBody);
        lastLoad.push_back(made);
    }
}

void InstallHkeSceneLoader()
{
    PhysicsSceneHooks::Set(HkeSceneLoader::Get());
    // Ragdoll templates come from scene files too.
    RagdollSceneReader::Set(RagdollSceneImport::Get());
}
