/*
 * Opens a .hke scene as a stream and imports it into an HkeWorld backed by a KitWorld set up with
 * a fixed broadphase half extent and collision tolerance. It then prints one RESULT line, a REPORT
 * line per message collected in the error context, a BODY line per rigid body followed by its PRIM
 * lines, an ACTION and a CONSTRAINT line per entry, and a closing COUNTS line. The import result
 * only sets RESULT to 0 or 1: whatever bodies were made are still listed. The command returns 1
 * only when the file cannot be opened; otherwise it returns 0.
 */
#include "HkeToolCommands.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitInputStream.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeAction.h"
#include "physics/import/HkeConstraint.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

#include <cstdio>

namespace {

// A null shape and any kind not in the switch both print "none", so PRIM lines cannot tell them
// apart.
const char* ShapeName(const KitShape* shape)
{
    if (!shape)
        return "none";
    switch (shape->GetKind()) {
    case KIT_SHAPE_SPHERE:
        return "sphere";
    case KIT_SHAPE_BOX:
        return "box";
    case KIT_SHAPE_CONVEX_VERTICES:
        return "convex";
    case KIT_SHAPE_BV_TREE:
        return "mopp";
    default:
        return "none";
    }
}

// PRIM lines are numbered from 0 within each body rather than across the scene. The inactive flag
// prints as 1 or 0.
void PrintBody(int i, const HkeRigidBody& body)
{
    const KitBody* kit = body.GetKitBody();
    const Vector3 p = kit->GetPosition();
    std::printf("BODY %d %s motion=%d mass=%.4f filter=0x%08X pos=%.4f,%.4f,%.4f inactive=%d\n", i, body.GetName(),
                kit->GetMotionType(), kit->GetMass(), kit->GetFilterInfo(), p.x, p.y, p.z, body.IsInactive() ? 1 : 0);
    for (int j = 0; j < body.GetPrimitiveCount(); ++j) {
        const HkePrimitive* prim = body.GetPrimitive(j);
        std::printf("PRIM %d %s %s shape=%s\n", j, prim->GetTypeName(), prim->GetName(), ShapeName(prim->GetShape()));
    }
}

} // namespace

int InspectScene(const char* path)
{
    std::unique_ptr<KitInputStream> stream = KitInputStream::Open(path);
    if (!stream || !stream->IsOk()) {
        std::fprintf(stderr, "hketool: cannot open %s\n", path);
        return 1;
    }
    // The level loader's import world.
    KitWorldInfo info;
    info.broadphaseHalfExtent = 1500.0f;
    info.collisionTolerance = 0.1f;
    KitWorld kitWorld(info);
    HkeWorld world(&kitWorld);
    HkeErrorContext context;
    bool result = false;
    {
        // The tokenizer is scoped so it is gone before any output, while the stream it reads stays
        // open until the function returns.
        HkeTokenizer tokenizer(*stream);
        result = world.Import(tokenizer, context);
    }
    std::printf("RESULT %d\n", result ? 1 : 0);
    for (const std::string& message : context.GetMessages())
        std::printf("REPORT %s\n", message.c_str());
    for (int i = 0; i < world.GetRigidBodyCount(); ++i)
        PrintBody(i, *world.GetRigidBody(i));
    for (int i = 0; i < world.GetActionCount(); ++i) {
        const HkeAction* a = world.GetAction(i);
        std::printf("ACTION %d %s %s kit=%d\n", i, a->GetTypeName(), a->GetName(), a->GetKitAction() ? 1 : 0);
    }
    for (int i = 0; i < world.GetConstraintCount(); ++i) {
        const HkeConstraint* c = world.GetConstraint(i);
        // A constraint that cannot break prints threshold 0.0000, so the breakable flag is what
        // tells it apart from a real zero threshold.
        const float threshold = c->IsBreakable() ? c->GetBreakableConstraint()->GetBreakingThreshold() : 0.0f;
        std::printf("CONSTRAINT %d %s %s limited=%d breakable=%d threshold=%.4f\n", i, c->GetTypeName(), c->GetName(),
                    c->IsLimited() ? 1 : 0, c->IsBreakable() ? 1 : 0, threshold);
    }
    std::printf("COUNTS bodies=%d actions=%d constraints=%d\n", world.GetRigidBodyCount(), world.GetActionCount(),
                world.GetConstraintCount());
    return 0;
}
