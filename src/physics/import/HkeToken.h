#pragma once

#include <cstdint>
#include <string>

// Code of a scene-file keyword: the ELF symbol-table hash of its bytes, each
// byte taken as a signed value. The empty text has code 0.
uint32_t HkeTokenCode(const char* text);

// The value of a keyword read from a scene file. ASCII files give the text
// and its code; binary files give the code only. Tokens compare by code.
class HkeToken {
public:
    HkeToken() = default;
    HkeToken(const char* text, bool escaped);
    HkeToken(uint32_t code, bool escaped) : code(code), escaped(escaped) {}

    void SetText(const char* text);
    void SetCode(uint32_t c);
    void SetEscaped(bool e) { escaped = e; }
    // Null for a keyword read from a binary file.
    const char* GetText() const { return hasText ? text.c_str() : nullptr; }
    // The text for messages: "" when the keyword came without one.
    const char* GetTextOrEmpty() const { return text.c_str(); }
    uint32_t GetCode() const { return code; }
    bool IsEscaped() const { return escaped; }

    bool Is(const char* t) const { return HkeTokenCode(t) == code; }
    bool Is(const HkeToken& o) const { return o.code == code; }
    bool IsNot(const char* t) const { return !Is(t); }
    bool IsNot(const HkeToken& o) const { return !Is(o); }

private:
    std::string text;
    bool hasText = false;
    uint32_t code = 0;
    bool escaped = false;
};
