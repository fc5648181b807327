/*
 * Encodes scene tokens into one growing byte buffer, which the constructor starts with the
 * encoding's type byte. Every token method appends to that buffer and returns the writer, so calls
 * chain. ASCII tokens go through Word for their separators, and binary ones through U32 or raw
 * bytes.
 */
#include "SceneWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

uint32_t SceneWriter::KeywordCode(const std::string& text)
{
    // Each byte is sign-extended, so bytes above 127 add a large value; the top four bits are
    // xored back into bits 4 to 7 and then cleared, keeping the code below 2^28. For example, "AB"
    // gives (0x41 << 4) + 0x42 = 0x452.
    uint32_t h = 0;
    for (char ch : text) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)));
        uint32_t high = h & 0xF0000000u;
        if (high != 0)
            h ^= high >> 24;
        h &= ~high;
    }
    return h;
}

void SceneWriter::U32(uint32_t v)
{
    // Lowest byte first: 0x12ABCDEF goes out as EF CD AB 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void SceneWriter::Word(const std::string& word, bool newLine)
{
    // No separator comes before the first token, which follows the type byte directly.
    if (out.size() > 1)
        out.push_back(newLine ? '\n' : ' ');
    out.insert(out.end(), word.begin(), word.end());
}

SceneWriter& SceneWriter::Keyword(const std::string& text)
{
    // A prefix test: only text starting with END_ is escaped.
    return text.rfind("END_", 0) == 0 ? EscapedKeyword(text) : PlainKeyword(text);
}

SceneWriter& SceneWriter::EscapedKeyword(const std::string& text)
{
    if (!binary) {
        Word(text, true);
        return *this;
    }
    U32(0x12ABCDEFu);
    U32(KeywordCode(text));
    return *this;
}

SceneWriter& SceneWriter::PlainKeyword(const std::string& text)
{
    if (binary)
        U32(KeywordCode(text));
    else
        Word(text, true);
    return *this;
}

SceneWriter& SceneWriter::String(const std::string& text)
{
    if (binary) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        return *this;
    }
    std::string word = text;
    // Control characters and spaces become byte 0x80 so the string stays one word.
    for (char& c : word)
        if (static_cast<unsigned char>(c) < 33)
            c = static_cast<char>(0x80);
    Word(word);
    return *this;
}

SceneWriter& SceneWriter::Int(int32_t v)
{
    if (binary)
        U32(static_cast<uint32_t>(v));
    else
        Word(std::to_string(v));
    return *this;
}

SceneWriter& SceneWriter::Unsigned(uint32_t v)
{
    if (binary)
        U32(v);
    else
        Word(std::to_string(v));
    return *this;
}

SceneWriter& SceneWriter::Float(float v)
{
    if (binary) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
        return *this;
    }
    char text[48];
    if (std::isnan(v))
        std::snprintf(text, sizeof(text), "nan");
    else if (std::isinf(v))
        std::snprintf(text, sizeof(text), v > 0 ? "inf" : "-inf");
    else
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
    Word(text);
    return *this;
}

SceneWriter& SceneWriter::Vector(float x, float y, float z)
{
    return Float(x).Float(y).Float(z);
}

SceneWriter& SceneWriter::Rotation(float angle, float x, float y, float z)
{
    return Float(angle).Float(x).Float(y).Float(z);
}

SceneWriter& SceneWriter::Bool(bool v)
{
    if (binary)
        out.push_back(v ? 1 : 0);
    else
        Word(v ? "TRUE" : "FALSE");
    return *this;
}

SceneWriter& SceneWriter::Raw(const std::string& bytes)
{
    if (binary)
        out.insert(out.end(), bytes.begin(), bytes.end());
    else
        Word(bytes);
    return *this;
}
