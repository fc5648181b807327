/*
 * Allocation and copying for Bitset. Create and Assign free any old words first, so one set can be
 * rebuilt repeatedly; CopyWords leaves both sizes alone.
 */
#include "nav/Bitset.h"

#include <cstring>

void Bitset::Create(int bits)
{
    Free();
    // Rounds up with room to spare: 31 bits give 1 word, 32 give 2.
    wordCount = bits / 32 + 1;
    words = new uint32_t[wordCount]();
}

void Bitset::Free()
{
    delete[] words;
    words = nullptr;
    wordCount = 0;
}

void Bitset::ClearAll()
{
    if (wordCount > 0)
        memset(words, 0, sizeof(uint32_t) * static_cast<size_t>(wordCount));
}

void Bitset::CopyWords(const Bitset& source)
{
    const int n = source.wordCount < wordCount ? source.wordCount : wordCount;
    if (n > 0)
        memcpy(words, source.words, sizeof(uint32_t) * static_cast<size_t>(n));
}

void Bitset::Assign(const Bitset& source)
{
    if (&source == this)
        return;
    Free();
    wordCount = source.wordCount;
    words = wordCount > 0 ? new uint32_t[wordCount]() : nullptr;
    CopyWords(source);
}
