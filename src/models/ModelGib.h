#pragma once

#include "math/Vector3.h"

class Model;

// The ragdoll half of turning a Model into a gib, for the World's MakeGib.

// The velocities a gib takes from the source's ragdoll: those of the named
// joint's body while the ragdoll is active. False (velocities untouched)
// without a name, a holder, an active ragdoll or a joint of that name.
bool GetGibJointVelocities(Model* source, const char* jointName, Vector3& linear, Vector3& angular);

// Sets the gib's ragdoll going: enabled from its joint matrices with the
// ragdoll argument, animation 0, the fixed box of +-42, the transform
// updated and the velocities on every body. False without a ragdoll holder
// (the caller then drops the gib).
bool EnableGibRagdoll(Model* gib, int argument, const Vector3& linear, const Vector3& angular);
