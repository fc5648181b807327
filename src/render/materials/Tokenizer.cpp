/*
 * Splits a NUL-terminated copy of script text into tokens, one per NextToken call, which scans
 * from position. It drops // comments up to the line end and keeps quoted text whole, whitespace
 * and delimiters included. Words end at whitespace or a delimiter. FinishToken closes each word
 * and lower-cases it. Unget rewinds to the state saved when the last NextToken began.
 */
#include "render/materials/Tokenizer.h"

#include <cstring>

namespace {

bool IsWhiteSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsDelimiter(char c)
{
    switch (c) {
    case '(': case ')': case ',': case '<': case '=': case '>':
    case '[': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

Tokenizer::Tokenizer(MaterialSystem* owner_) : owner(owner_) {}

void Tokenizer::SetText(const char* bytes, int size)
{
    // One extra byte holds the appended NUL, so the text is never empty.
    text.Resize(size + 1);
    if (size > 0)
        std::memcpy(text.At(0), bytes, static_cast<size_t>(size));
    *text.At(size) = '\0';
    position = 0;
    savedPosition = 0;
    savedDelimiter = 0;
    delimiter = 0;
    tokenLength = 0;
    inQuotes = false;
    token[0] = '\0';
}

bool Tokenizer::NextToken()
{
    // Saved before anything moves, so that Unget can undo exactly this one call.
    savedDelimiter = delimiter;
    savedPosition = position;
    delimiter = 0;
    bool inComment = false;
    for (;;) {
        if (position >= text.Size())
            return FinishToken();
        const char c = *text.At(position);
        position++;
        if (inComment) {
            if (c == '\n' || c == '\r')
                inComment = false;
            continue;
        }
        if (c == '/' && position < text.Size() && *text.At(position) == '/') {
            if (FinishToken()) {
                position--; // the comment is met again by the next call
                return true;
            }
            inComment = true;
            continue;
        }
        if (c == '"') {
            if (inQuotes) {
                inQuotes = false;
                // A closing quote ends the token even when it is empty, in which case FinishToken
                // returns false.
                return FinishToken();
            }
            inQuotes = true;
            continue;
        }
        if (!inQuotes) {
            if (IsWhiteSpace(c)) {
                if (FinishToken())
                    return true;
                continue;
            }
            if (IsDelimiter(c)) {
                delimiter = static_cast<uint8_t>(c);
                if (FinishToken())
                    position--; // the delimiter comes back alone next time
                return true;
            }
        }
        // Characters past the token's room are read and dropped.
        if (tokenLength < kMaxTokenLength)
            token[tokenLength] = c;
        // tokenLength stops at kMaxTokenLength + 1. FinishToken can then tell an overflow apart
        // from a word that fills the array exactly.
        if (tokenLength <= kMaxTokenLength)
            tokenLength++;
    }
}

bool Tokenizer::FinishToken()
{
    if (tokenLength == 0)
        return false;
    // After an overflow, tokenLength is 258, so the NUL lands at token[257], the array's last
    // slot.
    token[tokenLength < kMaxTokenLength ? tokenLength : kMaxTokenLength] = '\0';
    tokenLength = 0;
    // Quoted text is lower-cased too, and only ASCII A to Z are changed.
    for (char* p = token; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return true;
}

void Tokenizer::Unget()
{
    position = savedPosition;
    delimiter = savedDelimiter;
}

StringTokenizer::StringTokenizer(const char* value) : Tokenizer(nullptr)
{
    std::strncpy(token, value ? value : "", kMaxValueLength);
    // strncpy leaves the copy unterminated when value has 255 or more characters.
    token[kMaxValueLength] = '\0';
}
