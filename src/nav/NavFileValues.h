#pragma once

#include <cstdint>

class Stream;

// Little-endian values of the navigation files, one stream call per value or
// per array. A read is true only when every byte arrived (the destination is
// then written); a write is true when the stream reported the bytes written.
bool ReadU8(Stream& stream, uint8_t& value);
bool ReadU16(Stream& stream, uint16_t& value);
bool ReadI32(Stream& stream, int32_t& value);
bool ReadI32Array(Stream& stream, int32_t* values, int count);
bool ReadF32Array(Stream& stream, float* values, int count);

bool WriteU8(Stream& stream, uint8_t value);
bool WriteU16(Stream& stream, uint16_t value);
bool WriteI32(Stream& stream, int32_t value);
bool WriteI32Array(Stream& stream, const int32_t* values, int count);
bool WriteF32Array(Stream& stream, const float* values, int count);
