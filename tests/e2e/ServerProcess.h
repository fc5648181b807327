#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

// Runs the real server program in a pseudo-terminal (or with pipes) inside a
// private copy of the laid-out game tree, so a test can type on its console,
// read what it prints and see how it ends.
class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();

    // Writes Bin/config.ini; a free UDP port of this machine is added as the
    // server port unless the text sets one.
    void WriteConfig(const std::string& text);
    int Port() const { return port; }

    // Writes a file below the tree copy (path relative to its root).
    void WriteFile(const std::string& path, const std::string& text);
    // The demo loader with extra script text appended, as a loose file that
    // wins over the packed one.
    void AppendToLoader(const std::string& text);
    // Packs one file (entry path and text) into a pack below the tree copy
    // with the project's pack tool, raw or as a zlib entry.
    bool WritePack(const std::string& packPath, const std::string& entryPath, const std::string& text,
                   bool compress = false);
    // The demo loader's text.
    static std::string LoaderText();
    bool FileExists(const std::string& path) const;
    void RemoveFile(const std::string& path);

    // The pseudo-terminal's size for the next Start. Unless set it is wide
    // and tall (100 rows, 300 columns): the console draws each of its lines
    // once, and a line that fits one row reaches the output in one piece.
    void SetTerminalSize(int rows, int columns);
    // A variable of the program's environment for the next Start.
    void SetEnvironment(const std::string& name, const std::string& value);
    // A library preloaded into the program by the next Start (built plain:
    // it comes before the sanitizers' runtime).
    void Preload(const std::string& libraryPath);
    // An AddressSanitizer option for the next Start, after the test's own.
    void AddSanitizerOption(const std::string& option);
    // The next Start runs the program under this account, in a terminal
    // that stays the test's: the tree copy becomes the account's, so that it
    // can write its settings. Only a test run by root may.
    void RunAs(uid_t user, gid_t group);
    // The next Start gives the program pipes instead of a terminal, as a
    // service manager or a shell's redirection does: standard input one the
    // test types into, standard output and error one it reads only while it
    // waits for output (a pipe holds 64 KiB; past that it takes nothing
    // until read).
    void UsePipes();
    void Start(const std::vector<std::string>& arguments = {});
    // Sends a signal to the running program.
    void Signal(int signal);
    // Closes the terminal's controlling side, as a remote session that drops
    // does: the program's terminal is hung up. Nothing is read after it.
    void HangUp();
    // The processor time the program has used so far, its own and that of
    // the processes it waited for, in seconds; -1 when unknown.
    double CpuSeconds() const;
    // All of it, once the program ended and was reaped; -1 before.
    double CpuSecondsAtExit() const { return cpuSecondsAtExit; }
    pid_t Pid() const { return pid; }
    void Type(const std::string& keys);
    // Reads output until it contains the text or the process ends; false when
    // it never appeared.
    bool WaitForOutput(const std::string& text, int timeoutMs = 30000);
    // The same for text after the last place the anchor stands (say, the
    // rest of a line whose start was awaited).
    bool WaitForOutputAfter(const std::string& anchor, const std::string& text, int timeoutMs = 30000);
    // The exit status, or -1 when the process did not end in time.
    int WaitForExit(int timeoutMs = 30000);
    // The same without reading the terminal meanwhile: a terminal that
    // stopped reading, its buffers full. What it holds is read after the end.
    int WaitForExitUnread(int timeoutMs = 30000);

    // The pseudo-terminal's modes as the program set them (or left them).
    termios TerminalModes() const;

    const std::string& Output() const { return output; }
    // The output from where the program gave the terminal back (the normal
    // screen restored) on: what stays on it after the program ends. Empty
    // when that never came.
    std::string OutputAfterConsole() const;
    const std::string& Root() const { return root; }

private:
    void StartInTerminal(const std::vector<char*>& argv);
    void StartWithPipes(const std::vector<char*>& argv);
    // In the child, before the program replaces it.
    [[noreturn]] void Exec(const std::vector<char*>& argv);
    void GiveTreeToUser();
    void Drain(int timeoutMs);
    void Reap();

    std::string root;
    int port = 0;
    // Held while this object lives: other tests' servers keep off the port.
    std::vector<int> portLocks;
    bool configWritten = false;
    pid_t pid = -1;
    // The pseudo-terminal's controlling side, or with pipes the reading end
    // of the program's output; -1 once hung up.
    int master = -1;
    // Where typed keys go: the controlling side, or the program's input pipe.
    int input = -1;
    bool usePipes = false;
    bool runAsOther = false;
    uid_t user = 0;
    gid_t group = 0;
    int status = -1;
    double cpuSecondsAtExit = -1;
    int terminalRows = 100;
    int terminalColumns = 300;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string output;
};
