#pragma once

#include "core/Array.h"

#include <cstdint>

// The engine's text: the character instance of Array with text operations.
// Every operation sizes the buffer exactly (capacity == count), which the
// stream reader of strings relies on. Two empty states: the default String
// (count 0, no buffer) and the one-byte empty String built from "" (count 1);
// operator== tells them apart.
class String : public Array<char> {
public:
    String() = default;
    String(const char* text);
    String(const String& other);
    String(String&& other) noexcept = default;
    ~String() = default;

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept = default;

    // Null when the String has no buffer (count 0).
    const char* c_str() const { return data; }
    // The characters, "" for either empty state (never null).
    const char* Text() const { return data ? data : ""; }
    int Size() const { return count; }
    int Length() const { return count >= 1 ? count - 1 : 0; }
    char* At(int i) { return data + i; }
    const char* At(int i) const { return data + i; }

    bool operator==(const String& other) const;
    bool EqualsNoCase(const String& other) const;
    bool IsPrintable() const;
    uint32_t Hash() const;

    void Append(char c);
    void Append(const char* s);
    void Append(const String& s);
    void MakeLower();

    // At most n characters from start; the one-byte empty String when none.
    String Mid(int n, int start) const;

private:
    // Grows the text by extra bytes (the buffer sized exactly) and returns
    // where the old terminator stood.
    char* Extend(int extra);
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);

String ToLower(const String& s);
char* StrLower(char* s);

// printf-style formatting of any length.
String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Splits by runs of delimiter characters (strtok rules: no empty tokens).
void Tokenize(const char* text, const char* delimiters, Array<String>& out);
// As Tokenize, but delimiters between quote characters do not split; the
// quotes stay in the token.
void TokenizeQuoted(const char* text, const char* delimiters, Array<String>& out, char quote);

String GetFileName(const String& path);
String GetDirectoryName(const String& path);
String StripExtension(const String& path);
String GetExtension(const String& path);

// 10 characters of [A-Za-z0-9] from rand().
String RandomString();
