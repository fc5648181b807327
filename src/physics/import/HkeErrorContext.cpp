/*
 * Sends the scene reader's printed lines either to standard output or to the innermost
 * HkeLineCapture. Captures form a chain through a global pointer, so they must end in the reverse
 * order they were made. The error context keeps one indented line per open level. Report lists
 * each level not yet listed before the message, and Pop hands a reported mark on to the enclosing
 * level.
 */
#include "physics/import/HkeErrorContext.h"

#include <cstdio>
#include <cstring>

namespace {

HkeLineCapture* gLineCapture = nullptr;

} // namespace

HkeLineCapture::HkeLineCapture() : outer(gLineCapture)
{
    gLineCapture = this;
}

HkeLineCapture::~HkeLineCapture()
{
    gLineCapture = outer;
}

void HkePrintLine(const char* text)
{
    if (gLineCapture) {
        gLineCapture->lines.push_back(text);
        return;
    }
    std::printf("%s\n", text);
}

void HkeErrorContext::Push(const char* kind, const char* name)
{
    // A push past the 12 stored levels is only counted in overflow. Pop undoes those counts first,
    // so the refused levels close before any stored one.
    if (depth + 1 >= kMaxDepth) {
        ++overflow;
        return;
    }
    std::string line;
    if (name && std::strlen(kind) + std::strlen(name) <= 190)
        line = std::string(kind) + " : " + name;
    else
        line = kind;
    ++depth;
    // Each level is indented by 3 spaces per depth: level 1 gets 3 spaces, and a message reported
    // there gets 6.
    lines[depth] = std::string(3 * depth, ' ') + line;
    reported[depth] = false;
}

bool HkeErrorContext::Pop()
{
    if (overflow > 0) {
        --overflow;
        return false;
    }
    if (depth < 0)
        return false;
    lines[depth].clear();
    bool was = reported[depth];
    --depth;
    if (was && depth >= 0)
        reported[depth] = true;
    return was;
}

void HkeErrorContext::Report(const char* message)
{
    for (int i = 0; i <= depth; ++i) {
        if (!reported[i]) {
            messages.push_back(lines[i]);
            reported[i] = true;
        }
    }
    messages.push_back(std::string(3 * (depth + 1), ' ') + message);
}
