#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Crc.h" // CrcBuffer, the cksum of the wire
#include "math/Quaternion.h"
#include "math/Vector3.h"

class NetMessage;
class Entity;
class NetPeerHost;

// Packed value forms of the replication records. Readers go through the
// bounds-checked NetMessage readers: a truncated record sets the message's
// error flag and decodes zeros.

// 8 bytes: 0.005-unit magnitudes (x, z 21 bits, y 19 bits) and sign bits.
void WritePackedPosition(NetMessage& msg, const Vector3& v);
Vector3 ReadPackedPosition(NetMessage& msg);

// 6 bytes: y (14 bits, sign, marker bit 15; big-endian), then x and z as
// signed 16-bit. w is rebuilt. A quaternion with w < 0 is negated in place.
void WritePackedQuaternion(NetMessage& msg, Quaternion& q);
Quaternion ReadPackedQuaternion(NetMessage& msg);

// One byte for a rotation about y (0..126 = 127 steps of the full turn),
// otherwise the packed quaternion.
void WriteRotation(NetMessage& msg, Quaternion& q);
Quaternion ReadRotation(NetMessage& msg);
void QuaternionToAxisAngle(const Quaternion& q, float& angle, Vector3& axis);

// Tag 0 (zero), 1 (y only) or 2 (x, y, z).
void WriteCompactVector(NetMessage& msg, const Vector3& v);
Vector3 ReadCompactVector(NetMessage& msg);

// Sign bit, e-bit exponent, m-bit mantissa over steps of `step`.
uint32_t EncodeMiniFloat(float value, float step, int m, int e);
float DecodeMiniFloat(uint32_t bits, float step, int m, int e);

// One 32-bit word: x and z 11 bits, y 10 bits.
void WritePackedVelocity(NetMessage& msg, const Vector3& v);
Vector3 ReadPackedVelocity(NetMessage& msg);

// 7-bit groups, least significant first; at most 5 bytes.
int WriteVarUInt(NetMessage& msg, uint32_t value);
uint32_t ReadVarUInt(NetMessage& msg);

// A net id, 0x80000000 | mesh id for a plain world mesh, 0xFFFFFFFF for none.
void WriteEntityRef(NetMessage& msg, NetPeerHost& host, Entity* entity);
Entity* ReadEntityRef(NetMessage& msg, NetPeerHost& host);

// Debug trace hooks of the record code; they put nothing on the wire.
int NetTraceMark(NetMessage& msg, int trace);
bool NetTraceCheck(NetMessage& msg, int trace);
void NetBugReport(const char* text);
