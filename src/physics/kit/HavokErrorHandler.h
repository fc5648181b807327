#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>

// The game's handler of the kit layer's error reports: a report is answered
// "silenced" when its (file, line) is on the handler's list. It writes nothing.
class HavokErrorHandler {
public:
    HavokErrorHandler() = default;
    virtual ~HavokErrorHandler() = default;

    // Installs a handler (owned from then on); the one installed before is
    // deleted. Null installs none.
    static void SetInstance(HavokErrorHandler* handler);
    static HavokErrorHandler* GetInstance();

    // True when the report is silenced.
    virtual bool Report(const char* file, int line, const char* text);
    void DisableMessage(const char* file, int line);
    bool IsDisabled(const char* file, int line) const;
    // The part after the last "/", then after the last "\".
    static String StripPath(const char* file);

private:
    struct Silenced {
        String file;
        int32_t line;
    };
    Array<Silenced> silenced;
};
