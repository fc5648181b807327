// Loaded into a server under test (LD_PRELOAD), it makes the process unable
// to open its terminal anew, as when it runs under an account that does not
// own the terminal it was started in: the descriptors it was given still
// work, but opening the terminal by its name, or a descriptor again through
// /proc, fails with EACCES.
//
// Refused: every open of a path below /proc/self/fd/, /proc/<pid>/fd/ or
// /dev/pts/, or starting with /dev/tty. Every other path goes to the real
// function.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// /proc/<digits>/fd/...
bool IsProcessDescriptorPath(const char* path)
{
    if (!StartsWith(path, "/proc/"))
        return false;
    const char* at = path + strlen("/proc/");
    if (*at < '0' || *at > '9')
        return false;
    while (*at >= '0' && *at <= '9')
        ++at;
    return StartsWith(at, "/fd/");
}

bool Refused(const char* path)
{
    return path && (StartsWith(path, "/proc/self/fd/") || IsProcessDescriptorPath(path) ||
                    StartsWith(path, "/dev/pts/") || StartsWith(path, "/dev/tty"));
}

// The mode argument is there only when the flags create a file.
bool TakesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

template <typename Function>
Function Real(const char* name)
{
    Function real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    if (!real)
        abort();
    return real;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using OpenChecked = int (*)(const char*, int);
using OpenAtChecked = int (*)(int, const char*, int);

int Refuse()
{
    errno = EACCES;
    return -1;
}

} // namespace

// Reads the optional mode of an open-like call whose flags come last before it.
#define OPTIONAL_MODE(flags)                                                                                           \
    mode_t mode = 0;                                                                                                   \
    if (TakesMode(flags)) {                                                                                            \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = static_cast<mode_t>(va_arg(arguments, int));                                                            \
        va_end(arguments);                                                                                             \
    }

extern "C" {

int open(const char* path, int flags, ...)
{
    static const Open real = Real<Open>("open");
    OPTIONAL_MODE(flags)
    return Refused(path) ? Refuse() : real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const Open real = Real<Open>("open64");
    OPTIONAL_MODE(flags)
    return Refused(path) ? Refuse() : real(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...)
{
    static const OpenAt real = Real<OpenAt>("openat");
    OPTIONAL_MODE(flags)
    return Refused(path) ? Refuse() : real(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...)
{
    static const OpenAt real = Real<OpenAt>("openat64");
    OPTIONAL_MODE(flags)
    return Refused(path) ? Refuse() : real(directory, path, flags, mode);
}

// The checked forms a fortified build calls when the flags are not known at
// compile time.
int __open_2(const char* path, int flags)
{
    static const OpenChecked real = Real<OpenChecked>("__open_2");
    return Refused(path) ? Refuse() : real(path, flags);
}

int __open64_2(const char* path, int flags)
{
    static const OpenChecked real = Real<OpenChecked>("__open64_2");
    return Refused(path) ? Refuse() : real(path, flags);
}

int __openat_2(int directory, const char* path, int flags)
{
    static const OpenAtChecked real = Real<OpenAtChecked>("__openat_2");
    return Refused(path) ? Refuse() : real(directory, path, flags);
}

int __openat64_2(int directory, const char* path, int flags)
{
    static const OpenAtChecked real = Real<OpenAtChecked>("__openat64_2");
    return Refused(path) ? Refuse() : real(directory, path, flags);
}

} // extern "C"
