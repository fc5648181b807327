/*
 * Text operations on Array<char>. When a buffer exists, count is the text length plus its NUL.
 * Extend is the shared growth path: it resizes to exactly the new count and hands back the old
 * terminator's slot. Append, Mid and the string builders write through that slot. The path helpers
 * look for the last separator through LastSeparator.
 */
#include "core/String.h"

#include "core/Crc.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

String::String(const char* text)
{
    if (text == nullptr)
        return;
    // n counts the NUL, so "" gives the one-byte empty String.
    const int n = static_cast<int>(strlen(text)) + 1;
    Reset(n);
    memcpy(data, text, static_cast<size_t>(n));
    count = n;
}

String::String(const String& other) : Array<char>()
{
    *this = other;
}

String& String::operator=(const String& other)
{
    if (this == &other)
        return *this;
    Reset(other.count);
    // count is copied only when other holds a buffer.
    if (other.count > 0) {
        memcpy(data, other.data, static_cast<size_t>(other.count));
        count = other.count;
    }
    return *this;
}

bool String::operator==(const String& other) const
{
    // A default String equals only another default one, so it is not equal to "".
    if (count == 0 || other.count == 0)
        return count == other.count;
    return strcmp(data, other.data) == 0;
}

bool String::EqualsNoCase(const String& other) const
{
    if (count == 0 || other.count == 0)
        return count == other.count;
    return strcasecmp(data, other.data) == 0;
}

bool String::IsPrintable() const
{
    for (int i = 0; i < Length(); i++)
        if (!isprint(static_cast<unsigned char>(data[i])))
            return false;
    return true;
}

uint32_t String::Hash() const
{
    // Both empty states hash the same as "".
    return CrcString(count > 0 ? data : "");
}

char* String::Extend(int extra)
{
    // at is the index of the old NUL, or 0 with no buffer. For "ab" (count 3), Extend(1) gives at
    // 2 and count 4, and returns data + 2.
    const int at = count > 0 ? count - 1 : 0;
    count = at + extra + 1;
    capacity = count;
    Reallocate();
    return data + at;
}

void String::Append(char c)
{
    // A NUL is not appended because it would end the text early.
    if (c == 0)
        return;
    char* p = Extend(1);
    p[0] = c;
    p[1] = 0;
}

void String::Append(const char* s)
{
    if (s == nullptr || s[0] == 0)
        return;
    const int n = static_cast<int>(strlen(s));
    // s may point into this String's own buffer, which Extend can move.
    if (count > 0 && s >= data && s < data + count) {
        // The offset is kept because Extend may move data, and that would leave s dangling.
        const int offset = static_cast<int>(s - data);
        char* p = Extend(n);
        memmove(p, data + offset, static_cast<size_t>(n));
        p[n] = 0;
        return;
    }
    // n + 1 bytes copy the source's NUL as the new terminator.
    memcpy(Extend(n), s, static_cast<size_t>(n) + 1);
}

void String::Append(const String& s)
{
    if (&s == this || s.count == 0)
        return;
    const int n = s.count - 1;
    // s.count bytes are the n characters plus the NUL.
    memcpy(Extend(n), s.data, static_cast<size_t>(s.count));
}

void String::MakeLower()
{
    if (count >= 1)
        StrLower(data);
}

String String::Mid(int n, int start) const
{
    // Starting from "" makes every refused case return the one-byte empty String.
    String result("");
    if (n < 1 || start < 0 || start >= Length())
        return result;
    const int available = Length() - start;
    // For example, "hello" with Mid(10, 3) has 2 available and takes "lo".
    const int take = n < available ? n : available;
    memcpy(result.Extend(take), data + start, static_cast<size_t>(take));
    // Extend left exactly one byte past the copied text for this terminator.
    result.data[take] = 0;
    return result;
}

String operator+(const String& a, const String& b)
{
    String result(a);
    result.Append(b);
    return result;
}

String operator+(const String& a, const char* b)
{
    String result(a);
    result.Append(b);
    return result;
}

String ToLower(const String& s)
{
    String result(s);
    result.MakeLower();
    return result;
}

char* StrLower(char* s)
{
    for (char* p = s; *p != 0; p++)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return s;
}

String Format(const char* format, ...)
{
    char small[4096];
    va_list args;
    va_start(args, format);
    va_list again;
    // The copy is taken because the first vsnprintf uses up args, and a second pass may be needed.
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return String("");
    }
    // n excludes the NUL, so anything up to 4095 characters fits the stack buffer.
    if (n < static_cast<int>(sizeof(small))) {
        va_end(again);
        return String(small);
    }
    // Longer than the stack buffer: format once more into an exact heap one.
    String result;
    result.Resize(n + 1);
    vsnprintf(result.At(0), static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    return result;
}

void Tokenize(const char* text, const char* delimiters, Array<String>& out)
{
    if (text == nullptr)
        return;
    if (delimiters == nullptr)
        delimiters = "";
    const char* p = text;
    for (;;) {
        // Skipping delimiter runs here is what drops empty tokens; "a,,b" with "," gives "a" and
        // "b".
        p += strspn(p, delimiters);
        if (*p == 0)
            return;
        const size_t n = strcspn(p, delimiters);
        String token;
        token.Resize(static_cast<int>(n) + 1);
        memcpy(token.At(0), p, n);
        out.Push(token);
        p += n;
    }
}

void TokenizeQuoted(const char* text, const char* delimiters, Array<String>& out, char quote)
{
    if (text == nullptr)
        return;
    if (delimiters == nullptr)
        delimiters = "";
    String token("");
    bool quoted = false;
    for (const char* p = text; *p != 0; p++) {
        const char c = *p;
        // The quote character is not skipped; it falls through to Append. With delimiter ' ' and
        // quote '"', the text say "a b" c gives the tokens say, "a b" and c.
        if (c == quote)
            quoted = !quoted;
        if (!quoted && strchr(delimiters, c) != nullptr) {
            if (token.Length() > 0) {
                out.Push(token);
                // Resetting to "" keeps the next token in the counted (count 1) form that Append
                // extends.
                token = String("");
            }
            continue;
        }
        token.Append(c);
    }
    if (token.Length() > 0)
        out.Push(token);
}

namespace {

// The last separator of a path: a backslash when there is one, else a slash.
const char* LastSeparator(const String& path)
{
    if (path.Size() == 0)
        return nullptr;
    const char* p = strrchr(path.c_str(), '\\');
    return p != nullptr ? p : strrchr(path.c_str(), '/');
}

} // namespace

String GetFileName(const String& path)
{
    const char* sep = LastSeparator(path);
    return sep != nullptr ? String(sep + 1) : path;
}

String GetDirectoryName(const String& path)
{
    const char* sep = LastSeparator(path);
    // Mid takes the characters before the separator: "dir/file.txt" gives "dir", and "/x" gives
    // the one-byte empty String.
    return sep != nullptr ? path.Mid(static_cast<int>(sep - path.c_str()), 0) : path;
}

String StripExtension(const String& path)
{
    if (path.Size() == 0)
        return String("");
    const char* begin = path.c_str();
    // The scan stops at a separator, so a dot in a directory name is not taken as the extension:
    // "a.b/c" comes back unchanged.
    for (const char* p = begin + path.Length(); p > begin;) {
        p--;
        if (*p == '\\' || *p == '/')
            break;
        if (*p == '.')
            return path.Mid(static_cast<int>(p - begin), 0);
    }
    return path;
}

String GetExtension(const String& path)
{
    const char* dot = path.Size() > 0 ? strrchr(path.c_str(), '.') : nullptr;
    return dot != nullptr ? String(dot + 1) : String("");
}

String RandomString()
{
    String s("");
    for (int i = 0; i < 10; i++) {
        // The first draw picks the kind: 26 of 62 values give upper case, 10 give a digit and 26
        // give lower case. A second draw then picks the character within that kind.
        const int r = rand() % 62;
        if (r < 26)
            s.Append(static_cast<char>('A' + rand() % 26));
        else if (r > 51)
            s.Append(static_cast<char>('0' + rand() % 10));
        else
            s.Append(static_cast<char>('a' + rand() % 26));
    }
    return s;
}
