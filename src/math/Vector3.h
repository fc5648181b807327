#pragma once

// Three floats x, y, z. Default construction leaves the components unset so
// the type stays trivial (it is copied bytewise by the engine's containers).
class Vector3 {
public:
    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }

    Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
    Vector3 operator-(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Multiplies by the reciprocal; a zero divisor is the caller's concern.
    Vector3& operator/=(float s) { return *this *= 1.0f / s; }

    // Exact comparison, no tolerance.
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Vector3 AddScalar(float s) const { return Vector3(x + s, y + s, z + s); }
    // Sign flip, so +0 becomes -0.
    Vector3 Negated() const { return Vector3(-x, -y, -z); }

    float Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    static float Dot(const Vector3& a, const Vector3& b) { return a.Dot(b); }
    Vector3 Cross(const Vector3& o) const { return Cross(*this, o); }
    static Vector3 Cross(const Vector3& a, const Vector3& b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const;
    // Divides by the length and returns it; a vector of length 1e-7 or less
    // is left as it is and 0 is returned.
    float Normalize();
    Vector3 Normalized() const;

    // Component-wise max / min; a component changes only on a strict difference.
    void Maximize(const Vector3& o);
    void Minimize(const Vector3& o);

    // Every component below FLT_MAX and not NaN (minus infinity passes).
    bool IsValid() const;
    // Bit 0 for x >= 0, bit 1 for y >= 0, bit 2 for z >= 0 (-0 counts, NaN does not).
    int SignMask() const;

    // The unit axis along the component of smallest magnitude (ties go to the
    // later axis), which is never parallel to this vector.
    Vector3 LeastAxis() const;
    static Vector3 LeastAxis(const Vector3& v) { return v.LeastAxis(); }
};
