#pragma once

// Layout of a scene file (.hke). The first byte selects the encoding: 'A'
// (0x41) ASCII, 'B' (0x42) binary; any other byte is reported and the rest is
// read as ASCII. Then tokens follow whose kinds the grammar fixes:
//
//   kind      ASCII                           binary (little-endian)
//   keyword   one word                        u32 code, or u32 0x12ABCDEF
//                                             then the u32 code (escaped)
//   string    one word, byte 0x80 = space     bytes up to a NUL
//   integer   decimal text                    i32
//   float     decimal text                    f32
//   vector    three floats x y z              3 x f32
//   rotation  angle, axis x y z               4 x f32
//   boolean   a word, true only for "TRUE"    one byte, skipping 09 0A 0D 20
//
// ASCII words are separated by space, tab, CR and LF. A keyword's code is
// HkeTokenCode of its text. Reads past the end of the input give keyword 0,
// number 0, "" and false in both encodings; ASCII words keep 99 characters,
// binary strings 199 bytes, and the rest of a longer one is passed over.

#include <cstddef>
#include <cstdint>
#include <string>

#include "physics/import/HkeToken.h"

class KitInputStream;
class HkeErrorContext;

// A kit quaternion (x, y, z, w) as the rotation reads give it.
struct HkeQuaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

class HkeTokenizer {
public:
    static constexpr int kDefaultVersion = 1370;
    static constexpr uint32_t kEscapeMarker = 0x12ABCDEFu;
    static constexpr int kMaxWord = 99;
    static constexpr int kMaxString = 199;

    // Over an open stream the caller keeps owning; reads the type byte.
    explicit HkeTokenizer(KitInputStream& stream);

    int GetVersion() const { return version; }
    void SetVersion(int v) { version = v; }
    bool IsBinary() const { return binary; }
    // False once a read ran past the end of the input.
    bool IsOk() const;
    // Bytes of input not read yet.
    size_t Remaining() const;

    HkeTokenizer& ReadString(std::string& out);
    HkeTokenizer& ReadInt(int32_t& out);
    HkeTokenizer& ReadUnsigned(uint32_t& out);
    HkeTokenizer& ReadFloat(float& out);
    HkeTokenizer& ReadVector(float out[3]);
    HkeTokenizer& ReadRotation(HkeQuaternion& out);
    HkeTokenizer& ReadWord(HkeToken& out);
    HkeTokenizer& ReadBool(bool& out);

    // Reads one keyword; a different one is printed and otherwise ignored.
    void Expect(const char* keyword);
    // Recovery searches: words (ASCII) or bytes (binary) passed over before
    // the keyword, which is consumed; -1 when the input ended first.
    int FindToken(const HkeToken& key);
    int FindEscapedToken(const HkeToken& key);
    // Reports the message, then searches for the end keyword and reports how
    // far it went, or that it was not found (also printed).
    void SkipTo(const char* message, const char* endKeyword, HkeErrorContext& context, bool escaped);

    // Floats read so far that were NaN or infinite; an element compares the
    // count before and after its block and refuses itself when it grew.
    int GetNonFiniteCount() const { return nonFinite; }

private:
    // The next ASCII word (at most kMaxWord characters kept); "" at the end.
    std::string NextWord();
    bool ReadRaw(void* destination, int count);
    int SearchBytes(const uint8_t* pattern, int length);

    KitInputStream& stream;
    int version = kDefaultVersion;
    bool binary = false;
    int nonFinite = 0;
};
