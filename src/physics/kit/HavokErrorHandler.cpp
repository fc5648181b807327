/*
 * Holds one process-wide handler, which keeps a list of silenced (file, line) pairs. Reports are
 * matched against that list by base file name.
 */
#include "physics/kit/HavokErrorHandler.h"

#include <strings.h>

#include <cstring>

namespace {

HavokErrorHandler* gHavokErrorHandler = nullptr;

} // namespace

void HavokErrorHandler::SetInstance(HavokErrorHandler* handler)
{
    // Reinstalling the handler already installed must not delete it.
    if (gHavokErrorHandler == handler)
        return;
    delete gHavokErrorHandler;
    gHavokErrorHandler = handler;
}

HavokErrorHandler* HavokErrorHandler::GetInstance()
{
    return gHavokErrorHandler;
}

bool HavokErrorHandler::Report(const char* file, int line, const char* text)
{
    (void)text;
    // The text plays no part; only the place of the report decides.
    return IsDisabled(file, line);
}

void HavokErrorHandler::DisableMessage(const char* file, int line)
{
    // Names are stored without their path, and the same pair may be added more than once.
    Silenced s;
    s.file = StripPath(file);
    s.line = line;
    silenced.Push(s);
}

bool HavokErrorHandler::IsDisabled(const char* file, int line) const
{
    String name = StripPath(file);
    const char* n = name.Text();
    for (const Silenced& s : silenced) {
        const char* f = s.file.Text();
        // File names compare without regard to case, so "Foo.cpp" matches "foo.cpp".
        if (s.line == line && strcasecmp(f, n) == 0)
            return true;
    }
    return false;
}

String HavokErrorHandler::StripPath(const char* file)
{
    if (!file)
        return String("");
    // Both separators are handled: "a/b\c.cpp" first becomes "b\c.cpp", then "c.cpp".
    const char* p = strrchr(file, '/');
    p = p ? p + 1 : file;
    const char* q = strrchr(p, '\\');
    return String(q ? q + 1 : p);
}
