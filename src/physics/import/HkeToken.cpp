/*
 * Computes keyword codes and keeps a token's text, text flag and code in step.
 */
#include "physics/import/HkeToken.h"

uint32_t HkeTokenCode(const char* text)
{
    uint32_t h = 0;
    if (!text)
        return 0;
    for (const char* p = text; *p; ++p) {
        // Each byte as a signed value: bytes from 0x80 add a negative number.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // The top four bits fold into bits 4 to 7 and are cleared, so h stays below 2^28.
        uint32_t g = h & 0xF0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

HkeToken::HkeToken(const char* t, bool e) : escaped(e)
{
    SetText(t);
}

void HkeToken::SetText(const char* t)
{
    hasText = t != nullptr;
    text = t ? t : "";
    code = HkeTokenCode(t);
}

void HkeToken::SetCode(uint32_t c)
{
    code = c;
    hasText = false;
    text.clear();
}
