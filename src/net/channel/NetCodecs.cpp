/*
 * Implements the packed wire forms on top of NetMessage: quantized positions, quaternions and
 * one-byte y rotations, tagged vectors, mini-float velocities, variable-length unsigned integers,
 * and entity references resolved through NetPeerHost. Each writer has a reader that must consume
 * the same bytes in the same order, or every later field in the message is misread. The trace
 * hooks pass values through without touching the message.
 */
#include "net/channel/NetCodecs.h"

#include <cmath>

#include "net/channel/NetMessage.h"
#include "net/channel/NetPeerHost.h"

namespace {

// The single-precision value nearest 0.005, used in double arithmetic.
const double kPositionStep = static_cast<double>(0.005f);
const uint32_t kMaxQxz = 0x1FFFFF;
const uint32_t kMaxQy = 0x7FFFF;

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const float kSmallAxis = 0.001f;
const float kSmallVector = 0.0001f;
const float kVelocityStep = 0.0001f;

uint32_t QuantizePosition(float c, uint32_t max)
{
    // Truncates toward zero: 1.0 gives 200, and magnitudes past the limit saturate to it. The sign
    // travels separately.
    double m = std::fabs(static_cast<double>(c)) / kPositionStep;
    if (!(m >= 0.0))
        return 0; // NaN
    if (m >= static_cast<double>(max))
        return max;
    return static_cast<uint32_t>(m);
}

float DequantizePosition(uint32_t q, bool negative)
{
    float v = static_cast<float>(static_cast<double>(q) * kPositionStep);
    return negative ? -v : v;
}

// Truncates toward zero into [-limit, limit]; NaN gives 0.
int TruncateClamped(float v, int limit)
{
    // v == v is false only for NaN.
    if (!(v == v))
        return 0;
    if (v >= static_cast<float>(limit))
        return limit;
    if (v <= -static_cast<float>(limit))
        return -limit;
    return static_cast<int>(v);
}

} // namespace

void WritePackedPosition(NetMessage& msg, const Vector3& v)
{
    uint32_t qx = QuantizePosition(v.x, kMaxQxz);
    uint32_t qy = QuantizePosition(v.y, kMaxQy);
    uint32_t qz = QuantizePosition(v.z, kMaxQxz);
    uint32_t sx = v.x < 0.0f ? 1 : 0;
    uint32_t sy = v.y < 0.0f ? 1 : 0;
    uint32_t sz = v.z < 0.0f ? 1 : 0;
    // Word 0 holds the x magnitude in bits 0-20, the x sign in bit 21 and the low 10 bits of y in
    // 22-31. Word 1 holds the high 9 bits of y in 0-8, the y sign in bit 9, z in 10-30 and the z
    // sign in bit 31.
    msg.WriteU32(qx | (sx << 21) | ((qy & 0x3FF) << 22));
    msg.WriteU32((qy >> 10) | (sy << 9) | (qz << 10) | (sz << 31));
}

Vector3 ReadPackedPosition(NetMessage& msg)
{
    uint32_t w0 = msg.ReadU32();
    uint32_t w1 = msg.ReadU32();
    uint32_t qx = w0 & kMaxQxz;
    // Rebuilds y from 10 bits of word 0 and 9 bits of word 1.
    uint32_t qy = (w0 >> 22) | ((w1 & 0x1FF) << 10);
    uint32_t qz = (w1 >> 10) & kMaxQxz;
    return Vector3(DequantizePosition(qx, (w0 >> 21) & 1), DequantizePosition(qy, (w1 >> 9) & 1),
                   DequantizePosition(qz, (w1 >> 31) & 1));
}

void WritePackedQuaternion(NetMessage& msg, Quaternion& q)
{
    // q and -q are the same rotation. Making w non-negative lets the reader rebuild w as a
    // positive square root; the caller's quaternion is changed.
    if (q.w < 0.0f)
        q = q.Negated();
    uint32_t a = static_cast<uint32_t>(TruncateClamped(std::fabs(q.y) * 16383.0f, 16383));
    if (q.y < 0.0f)
        a |= 0x4000;
    // Bit 15 is always set, which sets the top bit of the first byte. ReadRotation uses that bit
    // to tell this form from a one-byte angle.
    a |= 0x8000;
    msg.WriteU8(static_cast<uint8_t>(a >> 8));
    msg.WriteU8(static_cast<uint8_t>(a));
    msg.WriteI16(static_cast<int16_t>(TruncateClamped(q.x * 32767.0f, 32767)));
    msg.WriteI16(static_cast<int16_t>(TruncateClamped(q.z * 32767.0f, 32767)));
}

Quaternion ReadPackedQuaternion(NetMessage& msg)
{
    uint32_t a = static_cast<uint32_t>(msg.ReadU8()) << 8;
    a |= msg.ReadU8();
    float y = static_cast<float>(a & 0x3FFF) / 16383.0f;
    if (a & 0x4000)
        y = -y;
    float x = static_cast<float>(msg.ReadI16()) / 32767.0f;
    float z = static_cast<float>(msg.ReadI16()) / 32767.0f;
    // fabs keeps a slightly negative sum, left by quantization error, out of sqrt.
    float w = std::sqrt(std::fabs(1.0f - x * x - y * y - z * z));
    return Quaternion(w, x, y, z);
}

void QuaternionToAxisAngle(const Quaternion& q, float& angle, Vector3& axis)
{
    // Clamping keeps acos defined when rounding pushes w past ±1.
    float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
    float half = std::acos(w);
    angle = 2.0f * half;
    float s = std::sin(half);
    // A near-zero sine means an angle near 0 or a full turn, where any axis serves.
    if (std::fabs(s) < 0.01f)
        axis = Vector3(1.0f, 0.0f, 0.0f);
    else
        axis = Vector3(q.x, q.y, q.z) * (1.0f / s);
}

void WriteRotation(NetMessage& msg, Quaternion& q)
{
    // Only a rotation about y, with x and z within 0.001, takes the one-byte form.
    if (std::fabs(q.x) > kSmallAxis || std::fabs(q.z) > kSmallAxis) {
        WritePackedQuaternion(msg, q);
        return;
    }
    float angle;
    Vector3 axis;
    QuaternionToAxisAngle(q, angle, axis);
    // Folds the axis direction into the sign of the angle, so the angle alone describes the y
    // rotation.
    if (axis.y < 0.0f)
        angle = -angle;
    if (!std::isfinite(angle))
        angle = 0.0f;
    if (angle > kPi)
        angle -= std::floor(angle / 2.0f / kPi) * kTwoPi;
    if (angle < -kPi)
        angle += std::ceil(angle / -2.0f / kPi) * kTwoPi;
    if (angle < 0.0f)
        angle += kTwoPi;
    // Maps [0, 2π) onto steps below 128. For example, a quarter turn gives floor(31.75) = 31.
    int step = static_cast<int>(std::floor(angle * 127.0f / kTwoPi));
    msg.WriteU8(static_cast<uint8_t>(step));
}

Quaternion ReadRotation(NetMessage& msg)
{
    // Peeking leaves the byte for the packed reader, whose first byte always has bit 7 set.
    if (msg.PeekU8() >= 128)
        return ReadPackedQuaternion(msg);
    uint8_t b = msg.ReadU8();
    float angle = static_cast<float>(b) / 127.0f * kTwoPi;
    // Rebuilds a pure y rotation: w = cos(a/2) and y = sin(a/2).
    return Quaternion(std::cos(angle / 2.0f), 0.0f, std::sin(angle / 2.0f), 0.0f);
}

void WriteCompactVector(NetMessage& msg, const Vector3& v)
{
    // Components within 0.0001 of zero are dropped, so a tiny x or z arrives as zero.
    bool smallXZ = std::fabs(v.x) <= kSmallVector && std::fabs(v.z) <= kSmallVector;
    if (smallXZ && std::fabs(v.y) <= kSmallVector) {
        msg.WriteU8(0);
    } else if (smallXZ) {
        msg.WriteU8(1);
        msg.WriteFloat(v.y);
    } else {
        msg.WriteU8(2);
        msg.WriteVector3(v);
    }
}

Vector3 ReadCompactVector(NetMessage& msg)
{
    uint8_t tag = msg.ReadU8();
    if (tag == 1)
        return Vector3(0.0f, msg.ReadFloat(), 0.0f);
    if (tag == 2)
        return msg.ReadVector3();
    // Tag 0 and any unknown tag give zero without reading further.
    return Vector3(0.0f, 0.0f, 0.0f);
}

// Bucket E holds step counts from (2^E - 1)·M below (2^(E+1) - 1)·M, at a resolution of 2^E steps.
// The sign is in bit 0, E in bits 1..e, and the mantissa above them. With m = 6 and e = 4, count
// 100 passes 64, so E = 1 (below 192); the mantissa is (100 - 64) >> 1 = 18, and the result is 2 +
// (18 << 5) = 578.
uint32_t EncodeMiniFloat(float value, float step, int m, int e)
{
    uint32_t s = value < 0.0f ? 1 : 0;
    float steps = std::floor(std::fabs(value) / step);
    const uint64_t M = uint64_t(1) << m;
    const uint32_t maxE = (1u << e) - 1;
    // Saturation fills the exponent and mantissa with ones and keeps the sign.
    const uint32_t saturated = s | (maxE << 1) | ((static_cast<uint32_t>(M) - 1) << (e + 1));
    if (!(steps == steps))
        return 0;
    // Huge counts and infinity saturate before the integer conversion.
    if (steps >= 4294967296.0f)
        return saturated;
    uint64_t q = static_cast<uint64_t>(steps);
    uint32_t E = 0;
    while (q >= ((uint64_t(2) << E) - 1) * M) {
        if (E == maxE)
            return saturated;
        ++E;
    }
    uint64_t mantissa = (q - ((uint64_t(1) << E) - 1) * M) >> E;
    return s + E * 2 + static_cast<uint32_t>(mantissa << (e + 1));
}

float DecodeMiniFloat(uint32_t bits, float step, int m, int e)
{
    uint32_t s = bits & 1;
    uint32_t E = (bits >> 1) & ((1u << e) - 1);
    uint64_t mantissa = (bits >> (e + 1)) & ((uint32_t(1) << m) - 1);
    // Inverts the encoding; the bits dropped by >> E come back as zero, so 578 decodes to 18·2 +
    // 64 = 100 steps.
    uint64_t q = (mantissa << E) + ((uint64_t(1) << E) - 1) * (uint64_t(1) << m);
    float v = static_cast<float>(q) * step;
    return s ? -v : v;
}

void WritePackedVelocity(NetMessage& msg, const Vector3& v)
{
    // 11 + 10 + 11 bits fill the word: x in 0-10, y in 11-20 and z in 21-31.
    uint32_t x = EncodeMiniFloat(v.x, kVelocityStep, 6, 4);
    uint32_t y = EncodeMiniFloat(v.y, kVelocityStep, 5, 4);
    uint32_t z = EncodeMiniFloat(v.z, kVelocityStep, 6, 4);
    msg.WriteU32(x | (y << 11) | (z << 21));
}

Vector3 ReadPackedVelocity(NetMessage& msg)
{
    uint32_t w = msg.ReadU32();
    return Vector3(DecodeMiniFloat(w & 0x7FF, kVelocityStep, 6, 4), DecodeMiniFloat((w >> 11) & 0x3FF, kVelocityStep, 5, 4),
                   DecodeMiniFloat(w >> 21, kVelocityStep, 6, 4));
}

int WriteVarUInt(NetMessage& msg, uint32_t value)
{
    int n = 0;
    // At most four bytes carry the continuation bit, so the fifth byte holds the top four bits.
    // For example, 300 writes 0xAC 0x02 and returns 2.
    while (n < 4 && value >= 0x80) {
        msg.WriteU8(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
        ++n;
    }
    msg.WriteU8(static_cast<uint8_t>(value));
    return n + 1;
}

uint32_t ReadVarUInt(NetMessage& msg)
{
    uint32_t value = 0;
    // Stops at the first byte without the high bit or after five bytes.
    for (int i = 0; i < 5; ++i) {
        uint8_t b = msg.ReadU8();
        value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return value;
}

void WriteEntityRef(NetMessage& msg, NetPeerHost& host, Entity* entity)
{
    // Net ids use the non-negative range. A world mesh sets the top bit with its 16-bit id in the
    // low half, and all ones means no entity.
    int32_t netId = entity ? host.GetNetIdOfEntity(entity) : -1;
    if (netId >= 0) {
        msg.WriteU32(static_cast<uint32_t>(netId));
        return;
    }
    int meshId = entity ? host.GetWorldMeshId(entity) : -1;
    if (meshId >= 0)
        msg.WriteU32(0x80000000u | static_cast<uint16_t>(meshId));
    else
        msg.WriteU32(0xFFFFFFFFu);
}

Entity* ReadEntityRef(NetMessage& msg, NetPeerHost& host)
{
    int32_t word = msg.ReadI32();
    if (msg.HasError())
        return nullptr;
    if (word >= 0)
        return host.GetEntityByNetId(word);
    // Any negative word whose low 16 bits are all ones means none, 0xFFFFFFFF included; other
    // negative words carry a mesh id.
    if ((word & 0xFFFF) == 0xFFFF)
        return nullptr;
    return host.FindWorldMesh(static_cast<uint16_t>(word & 0xFFFF));
}

int NetTraceMark(NetMessage&, int trace)
{
    return trace;
}

bool NetTraceCheck(NetMessage&, int)
{
    return true;
}

void NetBugReport(const char*) {}
