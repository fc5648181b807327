#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

// Runs the real server program in a pseudo-terminal inside a private copy of
// the laid-out game tree, so a test can type on its console, read what it
// prints and see how it ends.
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
    void Start(const std::vector<std::string>& arguments = {});
    // Sends a signal to the running program.
    void Signal(int signal);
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
    void Drain(int timeoutMs);
    void Reap();

    std::string root;
    int port = 0;
    // Held while this object lives: other tests' servers keep off the port.
    std::vector<int> portLocks;
    bool configWritten = false;
    pid_t pid = -1;
    int master = -1;
    int status = -1;
    int terminalRows = 100;
    int terminalColumns = 300;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string output;
};
