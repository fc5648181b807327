/*
 * Forwards each gGlassHooks call to the Glass member of the same name. InstallGlassHooks points
 * gGlassHooks at one function-local static GlassLink, which lives until program exit and is shared
 * by every call.
 */
#include "world/GlassLink.h"

#include "world/Glass.h"

Glass* GlassLink::CreateGlass(World& world, WorldMesh* mesh)
{
    return new Glass(world, mesh);
}

void GlassLink::DeleteGlass(Glass* glass)
{
    delete glass;
}

void GlassLink::RemoveFragmentMesh(Glass* glass, WorldMesh* mesh)
{
    glass->RemoveFragmentMesh(mesh);
}

void GlassLink::FragmentMeshDeleted(WorldMesh* mesh)
{
    // The two roles are checked separately: a pane that owns the mesh as a fragment drops it, and
    // a pane whose own mesh it is forgets that mesh.
    if (Glass* glass = Glass::OwnerOfFragment(mesh))
        glass->RemoveFragmentMesh(mesh);
    if (Glass* pane = Glass::OfPaneMesh(mesh))
        pane->ForgetPaneMesh();
}

void GlassLink::Tick(Glass* glass, float seconds)
{
    glass->Tick(seconds);
}

void GlassLink::PrecreateFragments(Glass* glass)
{
    glass->PrecreateFragments();
}

bool GlassLink::SaveGlass(Glass* glass, Stream& stream)
{
    return glass->SaveGlass(stream);
}

bool GlassLink::LoadGlass(Glass* glass, Stream& stream)
{
    return glass->LoadGlass(stream);
}

void InstallGlassHooks()
{
    static GlassLink link;
    gGlassHooks = &link;
}
