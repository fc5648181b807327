// Floors of the Pathfinder's zones. (Placeholder until the floor set lands.)
#include "nav/Pathfinder.h"

FloorSet* Pathfinder::GetEditFloorSet() { return nullptr; }
void Pathfinder::SelectFloors(const int*, bool) {}
void Pathfinder::Scale(float factor) { defaultZone.Scale(factor); for (int i = 0; i < zoneCount; i++) zones[i].Scale(factor); }
void Pathfinder::FlipZ() { defaultZone.FlipZ(); for (int i = 0; i < zoneCount; i++) zones[i].FlipZ(); }
bool Pathfinder::LoadFloors(const char*, float) { return false; }
bool Pathfinder::SaveFloors(const char*, float) { return false; }
