/*
 * Keeps a fixed stack of name pointers in static storage, and on Write joins them newest first
 * into one bounded text for a file and standard error.
 */
#include "core/CrashLog.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

const char* CrashLog::names[CrashLog::kMaxNames];
int CrashLog::count = 0;

void CrashLog::Push(const char* name)
{
    if (count < kMaxNames)
        names[count++] = name;
}

void CrashLog::Write()
{
    char text[4096];
    size_t length = 0;
    text[0] = '\0';
    for (int i = count - 1; i >= 0; --i) {
        for (const char* piece : { names[i] ? names[i] : "", ": " }) {
            size_t n = strlen(piece);
            // Each piece is clamped to the room left before the terminator, so a long stack is cut
            // off instead of overflowing; e.g. with 4094 bytes used, only one more byte fits.
            if (n > sizeof(text) - 1 - length)
                n = sizeof(text) - 1 - length;
            memcpy(text + length, piece, n);
            length += n;
        }
    }
    text[length] = '\0';

    // Written with stdio directly: the file system may be what failed.
    if (FILE* fp = fopen("crash.log", "w")) {
        fprintf(fp, "SHIT HIT THE FAN\n\n%s\n", text);
        fclose(fp);
    }
    fprintf(stderr, "%s\n", text);
}
