#pragma once

#include "world/Ray.h"

struct Camera;
class Vector3;

// The picking ray through screen point (x, y) of a camera: from the viewer
// along the view-space direction (nx, ny, 1) carried into the world, not
// normalised. A zero-sized viewport gives a direction that meets nothing.
Ray CameraRay(const Camera& camera, int x, int y);

// Distance from p to the whole line of the ray (behind the origin as well).
float DistanceToRayLine(const Ray& ray, const Vector3& p);

// Whether p lies in front of the camera and its pixel, truncated toward
// zero, lies in the rectangle left <= x < right, top <= y < bottom (rect:
// left, right, top, bottom).
bool ProjectsIntoRect(const Camera& camera, const Vector3& p, const int* rect);
