#include "net/manager/ConnectionCredentials.h"

#include <cstring>
#include <vector>

#include "core/Stream.h"
#include "fs/FileSystem.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
static_assert(sizeof(kAlphabet) == 65, "the password alphabet has 64 characters");

int SymbolOf(char c)
{
    const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kAlphabet) : -1;
}

// A stream cipher over 64 entries of state keyed by the challenge text:
// a permutation of 0..63 is shuffled by the key, then each step swaps two
// entries and yields a third.
class ChallengeKeystream {
public:
    explicit ChallengeKeystream(const String& challenge)
    {
        for (int n = 0; n < 64; ++n)
            state[n] = static_cast<uint8_t>(n);
        const char* key = challenge.c_str();
        int keyLength = challenge.Length();
        unsigned j = 0;
        for (int n = 0; n < 64; ++n) {
            uint8_t k = keyLength > 0 ? static_cast<uint8_t>(key[n % keyLength]) : 0;
            j = (j + state[n] + k) & 63;
            Swap(n, static_cast<int>(j));
        }
    }

    uint8_t Next()
    {
        i = (i + 1) & 63;
        j = (j + state[i]) & 63;
        Swap(static_cast<int>(i), static_cast<int>(j));
        return state[(state[i] + state[j]) & 63];
    }

private:
    void Swap(int a, int b)
    {
        uint8_t t = state[a];
        state[a] = state[b];
        state[b] = t;
    }

    uint8_t state[64];
    unsigned i = 0;
    unsigned j = 0;
};

} // namespace

bool PasswordToSymbols(const String& text, uint8_t* symbols)
{
    int n = text.Length();
    const char* s = text.c_str();
    for (int k = 0; k < n; ++k) {
        int v = SymbolOf(s[k]);
        if (v < 0)
            return false;
        symbols[k] = static_cast<uint8_t>(v);
    }
    return true;
}

bool SymbolsToText(const uint8_t* symbols, String& output, int count)
{
    std::vector<char> text(static_cast<size_t>(count) + 1, '\0');
    for (int k = 0; k < count; ++k) {
        if (symbols[k] > 63)
            return false;
        text[static_cast<size_t>(k)] = kAlphabet[symbols[k]];
    }
    output = String(text.data());
    return true;
}

bool MakePasswordAnswer(String text, String challenge, String& output)
{
    int n = text.Length();
    if (n == 0) {
        output = String("");
        return true;
    }
    std::vector<uint8_t> symbols(static_cast<size_t>(n));
    if (!PasswordToSymbols(text, symbols.data()))
        return false;
    ChallengeKeystream keystream(challenge);
    for (int k = 0; k < n; ++k)
        symbols[static_cast<size_t>(k)] ^= keystream.Next();
    return SymbolsToText(symbols.data(), output, n);
}

bool CheckScriptsSecure(uint32_t& checksum, const char* dataRoot)
{
    // A file system of its own, with no pack registered: only the pack file
    // on disk counts.
    FileSystem files;
    // The data root may be a folder named as it lies on disk; the names below
    // it follow the game's lower-case rule.
    if (files.DirectoryExists(GetPathBelow(dataRoot, "LScripts").c_str()))
        return false;
    Stream* pack = files.Open(GetPathBelow(dataRoot, "LScripts.pak").c_str(), "rb");
    if (!pack)
        return false;
    checksum = pack->ComputeCrc();
    files.Close(pack);
    return true;
}
