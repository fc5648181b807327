#pragma once

#include "core/String.h"

#include <cstdint>

class MaterialSystem;

// Cuts shader-script text into lower-cased words and single-character
// delimiters, one token per NextToken call. A delimiter that ends a word is
// reported twice: with the word (Delimiter()), then alone by the next call,
// which leaves the token text as it was. The parser relies on that to test
// for "[" or "=" right after a keyword.
class Tokenizer {
public:
    // A word holds at most this many characters; the rest of a longer word
    // is read and dropped.
    static constexpr int kMaxTokenLength = 257;

    explicit Tokenizer(MaterialSystem* owner);
    virtual ~Tokenizer() = default;

    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Takes a copy of size bytes of script text (a NUL is appended) and
    // resets every reading field.
    void SetText(const char* bytes, int size);

    // False at the end of the text, and for an empty pair of quotes.
    virtual bool NextToken();
    // One step back: the next NextToken yields the same token again.
    void Unget();
    // NextToken inside a statement: a brace standing alone belongs to the
    // block structure, so it is stepped back and false returned; a value or
    // punctuation missing before a block's end never takes its brace.
    bool NextValue();

    const char* Token() const { return token; }
    // The delimiter met by the last NextToken, 0 when none.
    char Delimiter() const { return static_cast<char>(delimiter); }
    MaterialSystem* Owner() const { return owner; }

protected:
    // Ends the pending word; false when no character is pending.
    bool FinishToken();

    String text;
    int32_t position = 0;
    int32_t savedPosition = 0;
    uint8_t savedDelimiter = 0;
    uint8_t delimiter = 0;
    char token[kMaxTokenLength + 1] = {};
    int32_t tokenLength = 0;
    bool inQuotes = false;
    // The last NextToken returned a delimiter alone.
    bool bareDelimiter = false;
    bool inComment = false;
    MaterialSystem* owner;
};

// One preset word for the value readers of the shader parser (decal and
// trail definitions hand their values through it): NextToken leaves the
// token in place and succeeds.
class StringTokenizer : public Tokenizer {
public:
    // The token keeps at most this many characters of the value.
    static constexpr int kMaxValueLength = 255;

    explicit StringTokenizer(const char* value);

    bool NextToken() override { return true; }
};
