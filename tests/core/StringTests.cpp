/*
 * Pins String's sizing rules and the free text helpers built on it. A String has two empty states,
 * no buffer (size 0, null c_str) and the one-byte empty text (size 1), and the two compare
 * unequal. Size counts the terminator and Length does not, and every operation leaves capacity
 * equal to size. Append, operator+, Mid, Format and the tokenizers build their results at exact
 * size, and the path helpers split at the last '/' or '.'.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// count == capacity after every operation; the stream reader relies on it.
void ExpectExact(const String& s, int count)
{
    EXPECT_EQ(s.Size(), count);
    EXPECT_EQ(s.Capacity(), count);
}

TEST(String, TwoEmptyStates)
{
    String none;
    String empty("");
    ExpectExact(none, 0);
    EXPECT_EQ(none.c_str(), nullptr);
    ExpectExact(empty, 1);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(empty.Length(), 0);

    EXPECT_TRUE(none == String());
    EXPECT_TRUE(empty == String(""));
    // Equality tells the null String from the empty text, and EqualsNoCase keeps that distinction
    // while ignoring letter case.
    EXPECT_FALSE(none == empty);
    EXPECT_FALSE(empty == none);
    EXPECT_FALSE(none.EqualsNoCase(empty));
    EXPECT_TRUE(String("AbC").EqualsNoCase(String("aBc")));
    EXPECT_FALSE(String("AbC") == String("aBc"));
}

TEST(String, CopiesKeepTheEmptyState)
{
    String none;
    String copy(none);
    ExpectExact(copy, 0);
    String target("something");
    // Assigning the null String drops the text and returns target to size 0 with a null pointer.
    target = none;
    ExpectExact(target, 0);
    EXPECT_EQ(target.c_str(), nullptr);

    String text("abc");
    target = text;
    ExpectExact(target, 4);
    // Copy assignment gives target a buffer of its own.
    EXPECT_NE(target.c_str(), text.c_str());
    target = target;
    EXPECT_STREQ(target.c_str(), "abc");
}

TEST(String, AppendSizesExactly)
{
    String s;
    // Appending to a null String allocates the character plus its terminator, size 2.
    s.Append('x');
    ExpectExact(s, 2);
    EXPECT_STREQ(s.c_str(), "x");
    s.Append("yz");
    ExpectExact(s, 4);
    s.Append(String("12"));
    ExpectExact(s, 6);
    EXPECT_STREQ(s.c_str(), "xyz12");

    String t;
    t.Append("ab");
    ExpectExact(t, 3);
    String u;
    u.Append(String("cd"));
    ExpectExact(u, 3);
    EXPECT_STREQ(u.c_str(), "cd");
}

TEST(String, AppendsThatChangeNothing)
{
    String s("ab");
    // A NUL char, the empty text, a null pointer, the null String and the String itself each leave
    // "ab" at size 3.
    s.Append('\0');
    s.Append("");
    s.Append(static_cast<const char*>(nullptr));
    s.Append(String());
    s.Append(s);
    ExpectExact(s, 3);
    EXPECT_STREQ(s.c_str(), "ab");

    String none;
    // Appending empty C text or a NUL char to a null String allocates nothing.
    none.Append("");
    none.Append('\0');
    ExpectExact(none, 0);
    // The one-byte empty String appended keeps nothing but its NUL.
    none.Append(String(""));
    ExpectExact(none, 1);
}

TEST(String, AppendOfOwnTextSurvivesReallocation)
{
    String s("abcdef");
    // The argument points into s's own buffer, so its text has to survive the buffer growing: 6 +
    // 4 characters plus NUL make 11.
    s.Append(s.c_str() + 2);
    EXPECT_STREQ(s.c_str(), "abcdefcdef");
    ExpectExact(s, 11);
}

TEST(String, PlusOfItselfDoublesTheText)
{
    String s("ab");
    // Unlike Append, operator+ with the same String on both sides doubles the text.
    EXPECT_STREQ((s + s).c_str(), "abab");
    EXPECT_STREQ((s + "cd").c_str(), "abcd");
    EXPECT_STREQ((String() + "cd").c_str(), "cd");
    EXPECT_EQ((String() + String()).Size(), 0);
}

TEST(String, Mid)
{
    struct Case { const char* text; int n; int start; const char* want; };
    // Mid(n, start) takes up to n characters from start, clipped at the end. A negative n, a
    // negative start, or a start at or past the end yields the empty text.
    const Case cases[] = {
        { "abc", 5, 2, "c" },
        { "abc", 0, 1, "" },
        { "abc", 2, 0, "ab" },
        { "abc", 3, 0, "abc" },
        { "abc", 1, 3, "" },
        { "abc", -4, 0, "" },
        { "abc", 2, -1, "" },
        { "abc", 2, 9, "" },
    };
    for (const Case& c : cases) {
        const String got = String(c.text).Mid(c.n, c.start);
        EXPECT_STREQ(got.c_str(), c.want) << c.text << " " << c.n << " " << c.start;
        // Every result, even an empty one, is text with its terminator, never a null String.
        ExpectExact(got, static_cast<int>(strlen(c.want)) + 1);
    }
    EXPECT_EQ(String().Mid(1, 0).Size(), 1);
}

TEST(String, LowerAndPrintable)
{
    String s("MiXeD 1\xC4");
    s.MakeLower();
    // Only ASCII letters change; the byte 0xC4 stays as it is.
    EXPECT_STREQ(s.c_str(), "mixed 1\xC4");
    EXPECT_STREQ(ToLower(String("ABC")).c_str(), "abc");
    String none;
    none.MakeLower();
    EXPECT_EQ(none.Size(), 0);
    char buf[] = "PaTh/To";
    // StrLower lowers in place and returns the same pointer.
    EXPECT_EQ(StrLower(buf), buf);
    EXPECT_STREQ(buf, "path/to");

    // Both empty states count as printable; a tab or a byte above 0x7F does not.
    EXPECT_TRUE(String().IsPrintable());
    EXPECT_TRUE(String("").IsPrintable());
    EXPECT_TRUE(String("a b~").IsPrintable());
    EXPECT_FALSE(String("a\tb").IsPrintable());
    EXPECT_FALSE(String("\xE9").IsPrintable());
}

TEST(String, HashIsCksumOfTheText)
{
    EXPECT_EQ(String("123456789").Hash(), 0x377A6011u);
    // The null String and the empty text hash alike.
    EXPECT_EQ(String().Hash(), 0xFFFFFFFFu);
    EXPECT_EQ(String("").Hash(), 0xFFFFFFFFu);
}

TEST(String, FormatHasNoLengthLimit)
{
    EXPECT_STREQ(Format("%s=%d", "port", 3455).c_str(), "port=3455");
    // Format sizes its result exactly, so "42" takes 3 bytes with its NUL.
    ExpectExact(Format("%d", 42), 3);
    ExpectExact(Format("%s", ""), 1);

    // Around and past the old 4096-byte buffer.
    for (int len : { 4095, 4096, 4097, 20000 }) {
        const std::string big(static_cast<size_t>(len), 'q');
        const String s = Format("<%s>", big.c_str());
        ASSERT_EQ(s.Length(), len + 2) << len;
        ExpectExact(s, len + 3);
        EXPECT_EQ(s.c_str()[0], '<');
        EXPECT_EQ(s.c_str()[len + 1], '>');
        EXPECT_EQ(s.c_str()[len + 2], '\0');
    }
}

// Brackets each token so boundaries are visible and an empty token would show as [].
std::string Joined(const Array<String>& tokens)
{
    std::string out;
    for (const String& t : tokens) {
        out += '[';
        out += t.c_str();
        out += ']';
    }
    return out;
}

TEST(String, Tokenize)
{
    struct Case { const char* text; const char* delims; const char* want; };
    // Runs of delimiters collapse and leading or trailing ones are skipped, so no empty token is
    // produced. Empty delimiters return the whole text as one token.
    const Case cases[] = {
        { "a b  c", " ", "[a][b][c]" },
        { "  ,a,, b ,", " ,", "[a][b]" },
        { "", " ", "" },
        { "   ", " ", "" },
        { "abc", "", "[abc]" },
    };
    for (const Case& c : cases) {
        Array<String> out;
        Tokenize(c.text, c.delims, out);
        EXPECT_EQ(Joined(out), c.want) << c.text;
    }
    Array<String> out;
    // A null text adds no tokens.
    Tokenize(nullptr, " ", out);
    EXPECT_EQ(out.Count(), 0);
}

TEST(String, TokenizeQuoted)
{
    struct Case { const char* text; const char* want; };
    // A quoted stretch stays one token with its quotes kept, and an unclosed quote runs to the end
    // of the text. Quotes inside a word, as in x'', do not split it.
    const Case cases[] = {
        { "+map 'Big Hall' +port 3455", "[+map]['Big Hall'][+port][3455]" },
        { "  a   b  ", "[a][b]" },
        { "a 'open quote  to end", "[a]['open quote  to end]" },
        { "x'' y", "[x''][y]" },
        { "''", "['']" },
        { "", "" },
    };
    for (const Case& c : cases) {
        Array<String> out;
        TokenizeQuoted(c.text, " ", out, '\'');
        EXPECT_EQ(Joined(out), c.want) << c.text;
        for (const String& t : out)
            EXPECT_EQ(t.Capacity(), t.Size());
    }
    // Tokens are appended after what the output already holds.
    Array<String> out;
    out.Push(String("first"));
    TokenizeQuoted("a b", " ", out, '"');
    EXPECT_EQ(Joined(out), "[first][a][b]");
}

TEST(String, PathPieces)
{
    struct Case { const char* path; const char* file; const char* dir; const char* stripped; const char* ext; };
    // GetFileName splits at the last '/', never at '\'. With no '/', both it and GetDirectoryName
    // return the whole path, and a leading '/' leaves an empty directory. The extension helpers
    // use the last '.', and a leading dot counts, so ".hidden" strips to nothing.
    const Case cases[] = {
        { "a\\b/c", "b/c", "a", "a\\b/c", "" },
        { "abc", "abc", "abc", "abc", "" },
        { "x/y/z", "z", "x/y", "x/y/z", "" },
        { "dir.d/file", "file", "dir.d", "dir.d/file", "d/file" },
        { "a.b.c", "a.b.c", "a.b.c", "a.b", "c" },
        { "a.tar.gz", "a.tar.gz", "a.tar.gz", "a.tar", "gz" },
        { "/root", "root", "", "/root", "" },
        { "dir/", "", "dir", "dir/", "" },
        { ".hidden", ".hidden", ".hidden", "", "hidden" },
        { "", "", "", "", "" },
    };
    for (const Case& c : cases) {
        const String p(c.path);
        EXPECT_STREQ(GetFileName(p).c_str(), c.file) << c.path;
        EXPECT_STREQ(GetDirectoryName(p).c_str(), c.dir) << c.path;
        EXPECT_STREQ(StripExtension(p).c_str(), c.stripped) << c.path;
        EXPECT_STREQ(GetExtension(p).c_str(), c.ext) << c.path;
    }
    // Null input gives null file and directory names, but the extension helpers return the empty
    // text, size 1.
    EXPECT_EQ(GetFileName(String()).Size(), 0);
    EXPECT_EQ(GetDirectoryName(String()).Size(), 0);
    EXPECT_EQ(StripExtension(String()).Size(), 1);
    EXPECT_EQ(GetExtension(String()).Size(), 1);
}

TEST(String, RandomStringIsTenAlphanumerics)
{
    // srand(7) fixes the C library's generator before drawing.
    srand(7);
    bool upper = false, lower = false, digit = false;
    for (int i = 0; i < 200; i++) {
        const String s = RandomString();
        ASSERT_EQ(s.Length(), 10);
        ExpectExact(s, 11);
        for (int k = 0; k < 10; k++) {
            const char c = *s.At(k);
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
            upper |= c >= 'A' && c <= 'Z';
            lower |= c >= 'a' && c <= 'z';
            digit |= c >= '0' && c <= '9';
        }
    }
    // Across 2000 characters, all three character classes must appear.
    EXPECT_TRUE(upper && lower && digit);
}

} // namespace
