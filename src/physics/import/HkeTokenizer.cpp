/*
 * Reads scene-file tokens from a KitInputStream in either encoding, chosen once by the type byte
 * the constructor consumes. ASCII reads go through NextWord and parse the word; binary reads take
 * little-endian bytes from the stream. ReadFloat counts non-finite results, and FindToken,
 * FindEscapedToken and SkipTo move the stream past a keyword after a parse error.
 */
#include "physics/import/HkeTokenizer.h"

#include "physics/kit/KitInputStream.h"
#include "physics/import/HkeErrorContext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The whole word as a number, else 0 (also for an empty word).
bool ParseInteger(const std::string& word, int64_t& out)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 10);
    // The whole word must parse: 12abc and values beyond the long long range fail.
    if (errno != 0 || *end != '\0')
        return false;
    out = v;
    return true;
}

} // namespace

HkeTokenizer::HkeTokenizer(KitInputStream& s) : stream(s)
{
    int type = stream.ReadByte();
    if (type == 'A')
        binary = false;
    else if (type == 'B')
        binary = true;
    else
        HkePrintLine("Unknown stream/file type (neither Ascii nor Bin?)");
}

bool HkeTokenizer::IsOk() const
{
    return stream.IsOk();
}

size_t HkeTokenizer::Remaining() const
{
    return stream.Remaining();
}

bool HkeTokenizer::ReadRaw(void* destination, int count)
{
    return stream.Read(destination, static_cast<size_t>(count));
}

std::string HkeTokenizer::NextWord()
{
    std::string word;
    int c = stream.ReadByte();
    while (c >= 0 && IsSpace(c))
        c = stream.ReadByte();
    // A longer word is cut and the rest of it passed over.
    while (c >= 0 && !IsSpace(c)) {
        if (static_cast<int>(word.size()) < kMaxWord)
            word.push_back(static_cast<char>(c));
        c = stream.ReadByte();
    }
    return word;
}

HkeTokenizer& HkeTokenizer::ReadString(std::string& out)
{
    out.clear();
    if (!binary) {
        out = NextWord();
        // Byte 0x80 stands for a space inside an ASCII word, which cannot hold a real one.
        for (char& ch : out)
            if (static_cast<unsigned char>(ch) == 0x80)
                ch = ' ';
        return *this;
    }
    // Up to the NUL; at most 65534 bytes are taken, kMaxString of them kept.
    for (int taken = 0; taken < 65534; ++taken) {
        int c = stream.ReadByte();
        // Input ending before the NUL gives an empty string, not the part already read.
        if (c < 0) {
            out.clear();
            return *this;
        }
        if (c == 0)
            return *this;
        if (static_cast<int>(out.size()) < kMaxString)
            out.push_back(static_cast<char>(c));
    }
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadInt(int32_t& out)
{
    if (binary) {
        uint8_t b[4];
        ReadRaw(b, 4);
        // Little-endian: bytes EF CD AB 12 give 0x12ABCDEF, the escape marker.
        out = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
        return *this;
    }
    int64_t v = 0;
    // Text that is not a whole number or lies outside the int32 range gives 0; 3000000000 gives 0
    // here but is accepted by ReadUnsigned.
    out = ParseInteger(NextWord(), v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadUnsigned(uint32_t& out)
{
    if (binary) {
        int32_t v = 0;
        ReadInt(v);
        out = static_cast<uint32_t>(v);
        return *this;
    }
    int64_t v = 0;
    // Negative text down to INT32_MIN wraps: -1 gives 0xFFFFFFFF.
    out = ParseInteger(NextWord(), v) && v >= INT32_MIN && v <= UINT32_MAX ? static_cast<uint32_t>(v) : 0;
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadFloat(float& out)
{
    if (binary) {
        uint8_t b[4];
        ReadRaw(b, 4);
        std::memcpy(&out, b, 4);
    } else {
        std::string word = NextWord();
        char* end = nullptr;
        float v = word.empty() ? 0.0f : std::strtof(word.c_str(), &end);
        // A word with trailing characters, such as 1.5x, gives 0; nan or inf text parses fully and
        // is counted below.
        out = !word.empty() && *end == '\0' ? v : 0.0f;
    }
    if (!std::isfinite(out))
        ++nonFinite;
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadVector(float out[3])
{
    ReadFloat(out[0]);
    ReadFloat(out[1]);
    ReadFloat(out[2]);
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadRotation(HkeQuaternion& out)
{
    float angle = 0.0f;
    float axis[3];
    ReadFloat(angle);
    ReadVector(axis);
    float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // A near-zero angle or an axis shorter than 0.01 gives the identity rotation.
    if (std::fabs(angle) < 1e-5f || length < 0.01f) {
        out = HkeQuaternion();
        return *this;
    }
    // The axis as written, not normalised.
    float s = std::sin(angle * 0.5f);
    // Example: angle pi with axis (0, 0, 2) gives z = 2 and w near 0, a quaternion of length 2.
    out.x = axis[0] * s;
    out.y = axis[1] * s;
    out.z = axis[2] * s;
    out.w = std::cos(angle * 0.5f);
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadWord(HkeToken& out)
{
    if (!binary) {
        std::string word = NextWord();
        out.SetText(word.c_str());
        out.SetEscaped(false);
        return *this;
    }
    uint32_t code = 0;
    int32_t v = 0;
    ReadInt(v);
    code = static_cast<uint32_t>(v);
    bool escaped = false;
    // An escaped keyword is the marker followed by its code, so the marker itself is never
    // returned as a code.
    if (code == kEscapeMarker) {
        ReadInt(v);
        code = static_cast<uint32_t>(v);
        escaped = true;
    }
    out.SetCode(code);
    out.SetEscaped(escaped);
    return *this;
}

HkeTokenizer& HkeTokenizer::ReadBool(bool& out)
{
    if (!binary) {
        out = NextWord() == "TRUE";
        return *this;
    }
    // The kit's character read passes over 09 0A 0D 20.
    int c = stream.ReadByte();
    while (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20)
        c = stream.ReadByte();
    // Byte 0 or the end of input (-1) gives false; any byte from 1 to 255 gives true.
    out = c > 0;
    return *this;
}

void HkeTokenizer::Expect(const char* keyword)
{
    HkeToken expected(keyword, false);
    HkeToken found;
    ReadWord(found);
    if (found.Is(expected))
        return;
    // Binary keywords carry no text, so only the bare message can be printed.
    if (found.GetText()) {
        std::string message = std::string("UNEXPECTED TOKEN. Token \"") + keyword + "\" was expected, but \"" +
                              found.GetText() + "\" was found";
        HkePrintLine(message.c_str());
    } else {
        HkePrintLine("UNEXPECTED TOKEN");
    }
}

int HkeTokenizer::SearchBytes(const uint8_t* pattern, int length)
{
    // A window over the last bytes read, so a match straight after a
    // partial one is found.
    uint8_t window[8] = {};
    int filled = 0;
    int read = 0;
    for (;;) {
        int c = stream.ReadByte();
        if (c < 0)
            return -1;
        ++read;
        // The window fills until it holds length bytes; after that it shifts left by one for each
        // new byte.
        if (filled < length) {
            window[filled++] = static_cast<uint8_t>(c);
        } else {
            std::memmove(window, window + 1, static_cast<size_t>(length - 1));
            window[length - 1] = static_cast<uint8_t>(c);
        }
        // Example: a 4-byte pattern completed by the 10th byte read gives 6, and the stream is
        // left just after the match.
        if (filled == length && std::memcmp(window, pattern, static_cast<size_t>(length)) == 0)
            return read - length;
    }
}

int HkeTokenizer::FindToken(const HkeToken& key)
{
    if (binary) {
        uint32_t c = key.GetCode();
        // The code's bytes in little-endian order, as a binary keyword is written.
        uint8_t pattern[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
        return SearchBytes(pattern, 4);
    }
    int words = 0;
    for (;;) {
        // Checked before each word, so input that ends gives -1 rather than a loop over empty
        // words.
        if (!stream.IsOk())
            return -1;
        HkeToken word;
        ReadWord(word);
        if (word.Is(key))
            return words;
        ++words;
    }
}

int HkeTokenizer::FindEscapedToken(const HkeToken& key)
{
    if (!binary)
        return FindToken(key);
    uint32_t m = kEscapeMarker;
    uint32_t c = key.GetCode();
    uint8_t pattern[8] = {uint8_t(m),      uint8_t(m >> 8), uint8_t(m >> 16), uint8_t(m >> 24),
                          uint8_t(c),      uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    return SearchBytes(pattern, 8);
}

void HkeTokenizer::SkipTo(const char* message, const char* endKeyword, HkeErrorContext& context, bool escaped)
{
    context.Report(message);
    HkeToken key(endKeyword, escaped);
    // count is words passed in ASCII and bytes in binary, hence the wording of the message.
    int count = escaped ? FindEscapedToken(key) : FindToken(key);
    char line[256];
    if (count < 0) {
        std::snprintf(line, sizeof(line), "Couldn't recover from error: %s was not found", endKeyword);
        context.Report(line);
        HkePrintLine(line);
        return;
    }
    std::snprintf(line, sizeof(line), "%d lines/bytes jumped", count);
    context.Report(line);
}
