#pragma once

// Runs a program with an argument vector and no shell between, so a path
// with spaces, quotes or capitals reaches the program as the one argument it
// is. Shared by the tests and the benchmarks (header only).

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

enum class ErrorOutput {
    Inherit,  // the test's own standard error: seen in its log
    Discard,  // /dev/null
    Capture,  // into the output, interleaved with standard output
};

struct RunOptions {
    // Standard output is read into ProgramRun::output when set, else it goes
    // to /dev/null.
    bool captureOutput = false;
    ErrorOutput errors = ErrorOutput::Inherit;
    // Empty: the caller's working directory.
    std::string workingDirectory;
    // Set in the program's environment on top of the caller's.
    std::vector<std::pair<std::string, std::string>> environment;
    // Called about every 20 ms while the program runs, for a caller that must
    // keep serving something else (a server's console) meanwhile.
    std::function<void()> whileWaiting;
};

struct ProgramRun {
    // The exit code; 128 + the signal when a signal ended it; 127 when it
    // could not be started (as a shell reports it).
    int status = 127;
    std::string output;
};

namespace run_program_detail {

inline std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : extra)
            replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : extra)
        entries.push_back(name + "=" + value);
    return entries;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace run_program_detail

// Runs the program (a path, or a name looked up on PATH) with the arguments
// and waits for it to end. Its standard input is /dev/null. The output pipe is
// read to its end before the wait, so a program that prints much never
// blocks on it.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const RunOptions& options = {})
{
    ProgramRun run;
    std::vector<std::string> argumentStrings{program};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = run_program_detail::Pointers(argumentStrings);
    std::vector<std::string> environmentStrings = run_program_detail::Environment(options.environment);
    std::vector<char*> envp = run_program_detail::Pointers(environmentStrings);

    int pipeFds[2] = {-1, -1};
    const bool piped = options.captureOutput || options.errors == ErrorOutput::Capture;
    if (piped && pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.errors == ErrorOutput::Capture)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    else if (options.errors == ErrorOutput::Discard)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (piped)
        close(pipeFds[1]);
    if (spawned != 0) {
        if (piped)
            close(pipeFds[0]);
        return run;
    }

    if (piped) {
        char buffer[4096];
        for (;;) {
            pollfd readable{pipeFds[0], POLLIN, 0};
            const int ready = poll(&readable, 1, options.whileWaiting ? 20 : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                options.whileWaiting();
                continue;
            }
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            run.output.append(buffer, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
    }

    int raw = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &raw, options.whileWaiting ? WNOHANG : 0);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return run;
        if (done == 0) {
            options.whileWaiting();
            usleep(20000);
        }
    }
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    return run;
}

// The path of the first of the names that is an executable on PATH; empty
// when none is.
inline std::string FindOnPath(const std::vector<std::string>& names)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        for (const std::string& name : names) {
            const std::string candidate = folder + "/" + name;
            if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}
