// The tokenizer over both encodings, on bytes written by the scene writer.
#include "HkeImportRun.h"
#include "SceneWriter.h"

#include <cmath>
#include <cstring>

namespace {

// Owns a copy of the bytes so the stream's pointer stays valid as long as the tokenizer exists,
// and members are destroyed in reverse, tokenizer first. Standard output is captured only during
// construction, where the tokenizer reads the type byte.
struct TokenizerOver {
    std::vector<uint8_t> bytes;
    std::unique_ptr<KitInputStream> stream;
    std::unique_ptr<HkeTokenizer> tokenizer;
    std::string printed;

    explicit TokenizerOver(const std::vector<uint8_t>& b) : bytes(b)
    {
        stream = std::make_unique<KitInputStream>(bytes.data(), bytes.size());
        testing::internal::CaptureStdout();
        tokenizer = std::make_unique<HkeTokenizer>(*stream);
        printed = testing::internal::GetCapturedStdout();
    }
    HkeTokenizer& operator*() { return *tokenizer; }
    HkeTokenizer* operator->() { return tokenizer.get(); }
};

// Each int is narrowed to a byte, so values past 255 would wrap.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

// Appends the low byte first, so 0x12ABCDEF goes out as EF CD AB 12.
void AppendU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

} // namespace

// Each byte is added as a signed char after shifting the hash left by four. When the top nibble
// becomes set, it is folded into the low byte and then cleared.
TEST(HkeTokenizer, KeywordCodesAreTheSignedByteElfHash)
{
    // Worked by hand: "A" = 0x41; "AB" = 0x41 << 4 + 0x42 = 0x452.
    EXPECT_EQ(HkeTokenCode(""), 0u);
    EXPECT_EQ(HkeTokenCode("A"), 0x41u);
    EXPECT_EQ(HkeTokenCode("AB"), 0x452u);
    // A byte of 0x80 adds a negative number.
    // 0xFFFFFF80, its top nibble folded in (^ 0xF0) and cleared.
    EXPECT_EQ(HkeTokenCode("\x80"), 0x0FFFFF70u);
    // The writer's own hash and the reader's agree on every keyword we use.
    for (const char* k : {"BEGIN_WORLD", "END_RIGID_BODY", "GeometricPrimitive", "DEACTIVATOR_SHORT_FREQUENCY"})
        EXPECT_EQ(HkeTokenCode(k), SceneWriter::KeywordCode(k)) << k;
}

TEST(HkeTokenizer, BinaryKeywordReadsAsTheAsciiWordAndEscapedEqualsPlain)
{
    // After the B type byte comes a keyword as its four-byte code, then the escape marker followed
    // by the same code, which reads as one escaped word.
    std::vector<uint8_t> bin = {'B'};
    AppendU32(bin, SceneWriter::KeywordCode("BEGIN_WORLD"));
    AppendU32(bin, 0x12ABCDEFu);
    AppendU32(bin, SceneWriter::KeywordCode("BEGIN_WORLD"));
    TokenizerOver b(bin);
    HkeToken plain, escaped;
    b->ReadWord(plain).ReadWord(escaped);
    EXPECT_TRUE(plain.Is("BEGIN_WORLD"));
    EXPECT_FALSE(plain.IsEscaped());
    // A binary keyword carries only its code, so there is no text to return.
    EXPECT_EQ(plain.GetText(), nullptr);
    EXPECT_TRUE(escaped.IsEscaped());
    EXPECT_TRUE(escaped.Is(plain));

    // The A type byte and a space come before the ASCII word, and the word's hash equals the
    // binary code.
    TokenizerOver a(Bytes({'A', ' ', 'B', 'E', 'G', 'I', 'N', '_', 'W', 'O', 'R', 'L', 'D'}));
    HkeToken word;
    a->ReadWord(word);
    EXPECT_TRUE(word.Is(plain));
    EXPECT_STREQ(word.GetText(), "BEGIN_WORLD");
}

TEST(HkeTokenizer, OnlyUpperCaseTrueIsTrue)
{
    struct Case {
        const char* word;
        bool expected;
    };
    for (const Case& c : {Case{"TRUE", true}, Case{"true", false}, Case{"1", false}, Case{"True", false},
                          Case{"FALSE", false}}) {
        std::string text = std::string("A ") + c.word;
        TokenizerOver t(std::vector<uint8_t>(text.begin(), text.end()));
        // v starts opposite to the expected value, so each case proves that ReadBool wrote it.
        bool v = !c.expected;
        t->ReadBool(v);
        EXPECT_EQ(v, c.expected) << c.word;
    }
    // Binary: one byte, passing over 09 0A 0D 20 first.
    TokenizerOver b(Bytes({'B', 0x20, 0x0A, 0x09, 0x0D, 0x02, 0x00}));
    bool first = false, second = true;
    b->ReadBool(first).ReadBool(second);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(HkeTokenizer, RotationsFromAngleAndAxis)
{
    struct Case {
        float angle, x, y, z;
        float qx, qy, qz, qw;
    };
    const float pi = 3.14159265f;
    // An angle of 1e-6, or an axis of length 0.005, gives the identity. pi about (0,0,2) gives
    // sin(pi/2) x 2 = 2 in z and cos(pi/2) = 0 in w. pi/2 about x gives sin and cos of pi/4.
    const Case cases[] = {
        {0.000001f, 1, 0, 0, 0, 0, 0, 1}, // angle too small
        {1.0f, 0, 0, 0.005f, 0, 0, 0, 1}, // axis too short
        {pi, 0, 0, 2, 0, 0, 2, 0},        // the axis as written, not normalised
        {pi / 2, 1, 0, 0, std::sin(pi / 4), 0, 0, std::cos(pi / 4)},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SceneWriter w(binary, 1370);
            w.Rotation(c.angle, c.x, c.y, c.z);
            TokenizerOver t(w.Bytes());
            HkeQuaternion q;
            t->ReadRotation(q);
            EXPECT_NEAR(q.x, c.qx, 1e-6f) << EncodingName(binary) << " angle " << c.angle;
            EXPECT_NEAR(q.y, c.qy, 1e-6f);
            EXPECT_NEAR(q.z, c.qz, 1e-6f);
            EXPECT_NEAR(q.w, c.qw, 1e-6f);
        }
    }
}

TEST(HkeTokenizer, StringsTakeSpacesAsByte0x80)
{
    for (bool binary : {false, true}) {
        SceneWriter w(binary, 1370);
        w.String("left arm").Int(7);
        TokenizerOver t(w.Bytes());
        std::string s;
        int32_t after = 0;
        t->ReadString(s).ReadInt(after);
        EXPECT_EQ(s, "left arm") << EncodingName(binary);
        EXPECT_EQ(after, 7);
    }
    // Raw ASCII with 0x80 where the space would be reads back with a space.
    std::vector<uint8_t> raw = {'A', 'l', 'e', 'f', 't', 0x80, 'a', 'r', 'm'};
    TokenizerOver t(raw);
    std::string s;
    t->ReadString(s);
    EXPECT_EQ(s, "left arm");
}

TEST(HkeTokenizer, LongWordsAndStringsAreCutAndTheRestPassedOver)
{
    const std::string longName(300, 'n');
    for (bool binary : {false, true}) {
        SceneWriter w(binary, 1370);
        w.String(longName).Keyword("END_WORLD");
        TokenizerOver t(w.Bytes());
        std::string s;
        HkeToken next;
        t->ReadString(s).ReadWord(next);
        // ASCII keeps 99 characters and binary keeps 199. The rest of the string is passed over,
        // so the next word still reads as END_WORLD.
        EXPECT_EQ(s, longName.substr(0, binary ? 199 : 99)) << EncodingName(binary);
        EXPECT_TRUE(next.Is("END_WORLD")) << EncodingName(binary);
    }
}

TEST(HkeTokenizer, AsciiNumbersAreTheWholeWordOrZero)
{
    struct Case {
        const char* word;
        int32_t i;
        float f;
    };
    // ReadInt gives 0 for 1.5e2, 12abc, 0.25 and 99999999999, while ReadFloat parses 1.5e2 as 150
    // and takes the large value as a float; 12abc gives 0 to both. Each word is written twice,
    // once for each read.
    const Case cases[] = {{"12", 12, 12.0f},    {"-7", -7, -7.0f},  {"+3", 3, 3.0f}, {"1.5e2", 0, 150.0f},
                          {"12abc", 0, 0.0f},    {"abc", 0, 0.0f},   {"0.25", 0, 0.25f},
                          {"99999999999", 0, 99999999999.0f}};
    for (const Case& c : cases) {
        std::string text = std::string("A ") + c.word + " " + c.word;
        TokenizerOver t(std::vector<uint8_t>(text.begin(), text.end()));
        int32_t i = -1;
        float f = -1.0f;
        t->ReadInt(i).ReadFloat(f);
        EXPECT_EQ(i, c.i) << c.word;
        EXPECT_FLOAT_EQ(f, c.f) << c.word;
    }
}

TEST(HkeTokenizer, ReadsPastTheEndGiveZeroEmptyAndFalse)
{
    for (bool binary : {false, true}) {
        // A partial value at the end: two bytes of a four-byte one.
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(binary ? 'B' : 'A'), '1', '2'};
        if (!binary)
            bytes.resize(1);
        TokenizerOver t(bytes);
        int32_t i = 5;
        uint32_t u = 5;
        float f = 5.0f;
        float v[3] = {5, 5, 5};
        bool b = true;
        std::string s = "x";
        // k starts as an escaped END_WORLD, so the checks show both its code and its escape flag
        // cleared.
        HkeToken k("END_WORLD", true);
        t->ReadInt(i).ReadUnsigned(u).ReadFloat(f).ReadVector(v).ReadBool(b).ReadString(s).ReadWord(k);
        SCOPED_TRACE(EncodingName(binary));
        EXPECT_EQ(i, 0);
        EXPECT_EQ(u, 0u);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(v[0] + v[1] + v[2], 0.0f);
        EXPECT_FALSE(b);
        EXPECT_EQ(s, "");
        EXPECT_EQ(k.GetCode(), 0u);
        EXPECT_FALSE(k.IsEscaped());
        EXPECT_FALSE(t->IsOk());
    }
}

TEST(HkeTokenizer, UnknownTypeByteIsReportedAndReadAsAscii)
{
    // X is not a known type byte, yet it is still consumed, and the word straight after it reads
    // as ASCII.
    std::vector<uint8_t> bytes = {'X', 'E', 'N', 'D', '_', 'W', 'O', 'R', 'L', 'D'};
    TokenizerOver t(bytes);
    EXPECT_EQ(t.printed, "Unknown stream/file type (neither Ascii nor Bin?)\n");
    EXPECT_FALSE(t->IsBinary());
    HkeToken k;
    t->ReadWord(k);
    EXPECT_TRUE(k.Is("END_WORLD"));
}

TEST(HkeTokenizer, ExpectPrintsAMismatchAndReadsOn)
{
    SceneWriter a(false, 1370);
    a.Keyword("MASS").Keyword("RADIUS").Float(2.5f);
    TokenizerOver t(a.Bytes());
    testing::internal::CaptureStdout();
    t->Expect("MASS");
    t->Expect("ROTATION");
    std::string printed = testing::internal::GetCapturedStdout();
    float f = 0.0f;
    t->ReadFloat(f);
    // The mismatched word is consumed, so the float after RADIUS is the next value read.
    EXPECT_EQ(printed, "UNEXPECTED TOKEN. Token \"ROTATION\" was expected, but \"RADIUS\" was found\n");
    EXPECT_EQ(f, 2.5f);

    SceneWriter b(true, 1370);
    b.Keyword("RADIUS");
    TokenizerOver tb(b.Bytes());
    testing::internal::CaptureStdout();
    tb->Expect("ROTATION");
    // Binary keywords have no text, so the binary message names neither token.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UNEXPECTED TOKEN\n");
}

// Recovery counts words in ASCII files and bytes in binary ones.
TEST(HkeTokenizer, RecoveryCountsWordsAndBytes)
{
    for (bool binary : {false, true}) {
        SceneWriter w(binary, 1370);
        w.Int(1).Float(2.0f).String("three").Keyword("END_PRIMITIVE").Int(42);
        TokenizerOver t(w.Bytes());
        HkeErrorContext context;
        // SkipTo reports its message, reads up to and past the keyword, and reports how far it
        // jumped, which leaves the next read on 42.
        t->SkipTo("Unknown primitive type in rigid body", "END_PRIMITIVE", context, true);
        int32_t after = 0;
        t->ReadInt(after);
        SCOPED_TRACE(EncodingName(binary));
        // ASCII: three words; binary: 4 + 4 + 6 bytes before the escaped keyword.
        // With no context level open the messages stand unindented.
        const std::vector<std::string> expected = {"Unknown primitive type in rigid body",
                                                   binary ? "14 lines/bytes jumped" : "3 lines/bytes jumped"};
        EXPECT_EQ(context.GetMessages(), expected);
        EXPECT_EQ(after, 42);
    }
}

TEST(HkeTokenizer, BinarySearchFindsAMatchRightAfterAPartialOne)
{
    const uint32_t code = SceneWriter::KeywordCode("END_ACTION");
    // The marker goes out as EF CD AB 12, so EF CD start a match that fails at the next EF, and
    // the search must retry from that byte. The result 3 counts the bytes before the marker.
    std::vector<uint8_t> bytes = {'B', 0x01, 0xEF, 0xCD};
    // A partial escape marker, then the marker and the code.
    AppendU32(bytes, 0x12ABCDEFu);
    AppendU32(bytes, code);
    AppendU32(bytes, 77);
    TokenizerOver t(bytes);
    EXPECT_EQ(t->FindEscapedToken(HkeToken("END_ACTION", true)), 3);
    int32_t after = 0;
    t->ReadInt(after);
    EXPECT_EQ(after, 77);

    // A pattern holding the bytes 0x20, 0x0A and 0x0D: every byte counts.
    std::vector<uint8_t> spaced = {'B', 0x20, 0x20, 0x20, 0x0A, 0x0D, 0x20};
    // Low byte first, the key is 20 20 0A 0D, which starts at the second data byte. Whitespace
    // bytes are matched rather than skipped, so the result is 1.
    const uint32_t key = 0x0D0A2020u;
    AppendU32(spaced, 0x20u);
    TokenizerOver s(spaced);
    EXPECT_EQ(s->FindToken(HkeToken(key, false)), 1);
}

TEST(HkeTokenizer, SkipToAnAbsentKeywordReportsAndPrintsTheFailure)
{
    for (bool binary : {false, true}) {
        SceneWriter w(binary, 1370);
        w.Int(1).Int(2);
        TokenizerOver t(w.Bytes());
        HkeErrorContext context;
        testing::internal::CaptureStdout();
        // With no END_ACTION the skip runs to the end, prints and reports the failure, and leaves
        // the tokenizer not ok.
        t->SkipTo("ACTION not imported.", "END_ACTION", context, true);
        std::string printed = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(EncodingName(binary));
        EXPECT_EQ(printed, "Couldn't recover from error: END_ACTION was not found\n");
        ASSERT_EQ(context.GetMessages().size(), 2u);
        EXPECT_EQ(context.GetMessages()[1], "Couldn't recover from error: END_ACTION was not found");
        EXPECT_FALSE(t->IsOk());
    }
}
