// Runs the HUD's colour-aware prefix on arbitrary text and counts, and
// checks what it gives against the rule: a prefix of the text that ends
// only when count + 1 characters (at least one) are counted or the text
// runs out, with every colour code ("#" and the character after it) before
// them carried along uncounted.
//
// Input: bytes 0-3 the count (i32, little-endian); the rest the text, up to
// its first zero byte as a script's text would be.
// Seeds: the cases of the unit tests, written into the corpus at start.

#include "FuzzFiles.h"

#include "bindings/HudText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FuzzBytes Seed(int32_t count, const std::string& text)
{
    FuzzBytes bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The characters of a prefix that count, codes skipped.
long long Counted(const std::string& s)
{
    long long counted = 0;
    for (size_t i = 0; i < s.size(); ++i, ++counted) {
        if (s[i] == '#')
            i += 2;
        if (i >= s.size())
            break;
    }
    return counted;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv,
                   {{"plain", Seed(2, "abcde")},
                    {"code_first", Seed(0, "#1abc")},
                    {"lone_hash", Seed(100, "ab#")},
                    {"codes", Seed(3, "#1#2ab#3cd")},
                    {"negative", Seed(-5, "abc")},
                    {"long", Seed(1000, std::string(400, 'x') + "#7" + std::string(40, 'y'))}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t raw = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    int32_t count = static_cast<int32_t>(raw);
    std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    text = text.c_str();

    std::string result = ColorSubstr(text.c_str(), count);
    if (text.compare(0, result.size(), result) != 0)
        abort();   // not a prefix
    long long wanted = (count < 0 ? 0 : static_cast<long long>(count)) + 1;
    long long counted = Counted(result);
    if (counted > wanted)
        abort();
    // Short of the wanted count only when the text ran out.
    if (counted < wanted && result.size() != text.size())
        abort();
    return 0;
}
