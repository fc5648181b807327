#pragma once

// Writer of physics scene files (.hke), in either encoding. Layout: one type
// byte, 'A' (ASCII) or 'B' (binary), then tokens:
//
//   kind      ASCII                           binary (little-endian)
//   keyword   one word                        u32 code (ELF hash of the text,
//                                             bytes taken as signed); END_*
//                                             keywords escaped: u32 0x12ABCDEF
//                                             then the code
//   string    one word, space as byte 0x80    bytes and a NUL
//   integer   decimal text                    i32
//   float     shortest exact decimal text     f32
//   vector    three floats                    3 x f32
//   rotation  angle, axis x y z               4 x f32
//   boolean   TRUE or FALSE                   one byte 1 or 0
//
// ASCII tokens are separated by a space, a keyword opens a new line.

#include <cstdint>
#include <string>
#include <vector>

class SceneWriter {
public:
    SceneWriter(bool binary, int version) : binary(binary), version(version) { out.push_back(binary ? 'B' : 'A'); }

    // The code a keyword is stored as in binary files.
    static uint32_t KeywordCode(const std::string& text);

    bool IsBinary() const { return binary; }
    // The VERSION written in the header; the blocks gate optional fields on it.
    int Version() const { return version; }

    // END_* keywords are written escaped in binary files (the form the
    // reader's recovery searches for).
    SceneWriter& Keyword(const std::string& text);
    SceneWriter& EscapedKeyword(const std::string& text);
    SceneWriter& PlainKeyword(const std::string& text);
    SceneWriter& String(const std::string& text);
    SceneWriter& Int(int32_t v);
    SceneWriter& Unsigned(uint32_t v);
    SceneWriter& Float(float v);
    SceneWriter& Vector(float x, float y, float z);
    SceneWriter& Rotation(float angle, float x, float y, float z);
    SceneWriter& Bool(bool v);
    // Bytes as they are (ASCII: a word of its own).
    SceneWriter& Raw(const std::string& bytes);

    const std::vector<uint8_t>& Bytes() const { return out; }
    size_t Size() const { return out.size(); }

private:
    void Word(const std::string& word, bool newLine = false);
    void U32(uint32_t v);

    bool binary;
    int version;
    std::vector<uint8_t> out;
};
