#pragma once

#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/TransformCoord.h"
#include "math/Vector3.h"

class Script;

// Vectors and rotations as the scripts hand them over: vectors x, y, z,
// quaternions w, x, y, z, Euler angles in radians about X, then Y, then Z.
// Each argument defaults to 0.
Vector3 ReadVectorArgs(Script& script, int first);
Quaternion ReadQuaternionArgs(Script& script, int first);
int PushVector(Script& script, const Vector3& v);
int PushQuaternion(Script& script, const Quaternion& q);

// q_z(c) q_y(b) q_x(a) of the angles (a, b, c), and back.
Quaternion EulerToQuaternion(const Vector3& angles);
Vector3 QuaternionToEuler(const Quaternion& q);

// v rotated by the rotation matrix of q (as a row vector, the engine's rule).
Vector3 RotateByQuaternion(const Quaternion& q, const Vector3& v);
// q scaled to unit length; a zero quaternion becomes the identity.
Quaternion SafeNormalized(const Quaternion& q);
