#include "ServerProcess.h"

#include "support/RunProgram.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && *value ? value : fallback;
}

// Whether a UDP port is free on every address right now.
bool UdpPortFree(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

// Takes the machine-wide claim on a port number that the servers of tests
// running side by side respect (a lock file in one folder of the temporary
// folder, left there: removing it would race with a test that opens it):
// the descriptor, or -1 when another test holds it.
int ClaimPort(int port)
{
    const fs::path folder = fs::temp_directory_path() / "dedserver-e2e-ports";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path lock = folder / (std::to_string(port) + ".lock");
    int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A UDP port nothing uses right now, with its second listing port (+123)
// free too, so tests running side by side never compete for the server's
// sockets: both numbers are claimed until the server is gone, since a port
// found free may be taken by another test's server before this one binds
// it. It is drawn below the kernel's ephemeral range (32768 and up): a port
// the kernel once handed out could be handed again to any test's client or
// spoofing socket before the server binds it.
int FreeUdpPort(std::vector<int>& locks)
{
    static unsigned state = static_cast<unsigned>(getpid()) * 2654435761u ^
                            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int tries = 0; tries < 1000; ++tries) {
        state = state * 1103515245u + 12345u;
        const int port = 20000 + static_cast<int>((state >> 8) % 12000u);
        const int first = ClaimPort(port);
        const int second = first >= 0 ? ClaimPort(port + 123) : -1;
        if (second >= 0 && UdpPortFree(port) && UdpPortFree(port + 123)) {
            locks = {first, second};
            return port;
        }
        for (int fd : {first, second}) {
            if (fd >= 0)
                close(fd);
        }
    }
    throw std::runtime_error("no free UDP port");
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ServerProcess::ServerProcess()
{
    std::string pattern = (fs::temp_directory_path() / "dedserver-e2e-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    root = buffer.data();
    fs::path game = fs::path(EnvOr("ENGINE_BUILD_DIR", ENGINE_BUILD_DIR_DEFAULT)) / "game";
    fs::copy(game, root, fs::copy_options::recursive);
    // A server run by hand in the build tree leaves its settings there; every
    // test starts from the bundled defaults and its own port instead.
    fs::remove(fs::path(root) / "Bin/config.ini");
    port = FreeUdpPort(portLocks);
}

ServerProcess::~ServerProcess()
{
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    HangUp();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    for (int fd : portLocks)
        close(fd);
}

void ServerProcess::WriteConfig(const std::string& text)
{
    std::string config = text;
    if (config.find("ServerPort") == std::string::npos)
        config += "ServerPort = " + std::to_string(port) + "\n";
    WriteFile("Bin/config.ini", config);
    configWritten = true;
}

void ServerProcess::WriteFile(const std::string& path, const std::string& text)
{
    fs::path full = fs::path(root) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
}

std::string ServerProcess::LoaderText()
{
    fs::path source = fs::path(EnvOr("ENGINE_SOURCE_DIR", ENGINE_SOURCE_DIR_DEFAULT)) / "data/lscripts/loader.lua";
    std::ifstream in(source, std::ios::binary);
    std::stringstream loader;
    loader << in.rdbuf();
    return loader.str();
}

void ServerProcess::AppendToLoader(const std::string& text)
{
    WriteFile("data/lscripts/loader.lua", LoaderText() + "\n" + text + "\n");
}

bool ServerProcess::WritePack(const std::string& packPath, const std::string& entryPath, const std::string& text,
                              bool compress)
{
    std::string source = root + "-pack";
    fs::create_directories(fs::path(source) / fs::path(entryPath).parent_path());
    std::ofstream(fs::path(source) / entryPath, std::ios::binary) << text;
    fs::path tool = fs::path(EnvOr("ENGINE_BUILD_DIR", ENGINE_BUILD_DIR_DEFAULT)) / "tools/pak/pak";
    std::vector<std::string> arguments{"create", root + "/" + packPath, source};
    if (compress)
        arguments.push_back("compress");
    const bool packed = RunProgram(tool, arguments).status == 0;
    fs::remove_all(source);
    return packed;
}

bool ServerProcess::FileExists(const std::string& path) const
{
    return fs::exists(fs::path(root) / path);
}

void ServerProcess::RemoveFile(const std::string& path)
{
    fs::remove(fs::path(root) / path);
}

void ServerProcess::Start(const std::vector<std::string>& arguments)
{
    if (!configWritten && !FileExists("Bin/config.ini"))
        WriteConfig("");
    std::string program = root + "/Bin/dedserver";
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (runAsOther)
        GiveTreeToUser();
    if (usePipes)
        StartWithPipes(argv);
    else
        StartInTerminal(argv);
}

void ServerProcess::StartInTerminal(const std::vector<char*>& argv)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(terminalRows);
    size.ws_col = static_cast<unsigned short>(terminalColumns);
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0)
        Exec(argv);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    input = master;
}

void ServerProcess::StartWithPipes(const std::vector<char*>& argv)
{
    int toProgram[2];
    int fromProgram[2];
    if (pipe2(toProgram, O_CLOEXEC) != 0 || pipe2(fromProgram, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // No terminal at all, as under a service manager.
        setsid();
        if (dup2(toProgram[0], STDIN_FILENO) < 0 || dup2(fromProgram[1], STDOUT_FILENO) < 0 ||
            dup2(fromProgram[1], STDERR_FILENO) < 0)
            _exit(126);
        Exec(argv);
    }
    close(toProgram[0]);
    close(fromProgram[1]);
    master = fromProgram[0];
    input = toProgram[1];
    for (int end : {master, input})
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    // Keys typed after the program ended must not end the test.
    signal(SIGPIPE, SIG_IGN);
}

void ServerProcess::Exec(const std::vector<char*>& argv)
{
    // An xterm without the repeat capability: every text the console draws
    // reaches the output as its characters, not as "x, 6 more of it".
    setenv("TERM", "xterm-xfree86", 1);
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
    // An ignored signal stays ignored in the program: it gets the default.
    signal(SIGPIPE, SIG_DFL);
    if (runAsOther && (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(user) != 0))
        _exit(125);
    // Started from elsewhere: the program finds its tree by its own path.
    if (chdir("/") != 0)
        _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}

void ServerProcess::GiveTreeToUser()
{
    // The root folder too: mkdtemp made it for the test's account alone.
    if (lchown(root.c_str(), user, group) != 0)
        throw std::runtime_error("chown failed: " + root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (lchown(entry.path().c_str(), user, group) != 0)
            throw std::runtime_error("chown failed: " + entry.path().string());
    }
}

void ServerProcess::SetTerminalSize(int rows, int columns)
{
    terminalRows = rows;
    terminalColumns = columns;
}

void ServerProcess::SetEnvironment(const std::string& name, const std::string& value)
{
    environment.emplace_back(name, value);
}

void ServerProcess::Preload(const std::string& libraryPath)
{
    // By name, from its folder: the loader splits LD_PRELOAD at blanks, and
    // the build may lie below a folder whose name has one.
    const fs::path library(libraryPath);
    SetEnvironment("LD_LIBRARY_PATH", library.parent_path().string());
    SetEnvironment("LD_PRELOAD", library.filename().string());
    // The preloaded library comes before the sanitizer's runtime.
    AddSanitizerOption("verify_asan_link_order=0");
}

void ServerProcess::AddSanitizerOption(const std::string& option)
{
    // On top of the test's own options and those added before.
    for (auto& [name, value] : environment) {
        if (name == "ASAN_OPTIONS") {
            value += ":" + option;
            return;
        }
    }
    const char* asan = getenv("ASAN_OPTIONS");
    SetEnvironment("ASAN_OPTIONS", std::string(asan && *asan ? asan : "") + ":" + option);
}

void ServerProcess::RunAs(uid_t userId, gid_t groupId)
{
    runAsOther = true;
    user = userId;
    group = groupId;
}

void ServerProcess::UsePipes()
{
    usePipes = true;
}

void ServerProcess::HangUp()
{
    if (input >= 0 && input != master)
        close(input);
    if (master >= 0)
        close(master);
    master = -1;
    input = -1;
}

double ServerProcess::CpuSeconds() const
{
    if (status >= 0)
        return cpuSecondsAtExit;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the name, which may hold blanks and parentheses:
    // state first, then user and system time (14th and 15th field), then
    // those of the reaped children, in clock ticks.
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    long long ticks = 0;
    for (int index = 0; index < 15 && fields >> field; ++index) {
        if (index >= 11)
            ticks += std::stoll(field);
    }
    return fields ? static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) : -1;
}

void ServerProcess::Signal(int signal)
{
    if (pid > 0 && status < 0)
        kill(pid, signal);
}

void ServerProcess::Type(const std::string& keys)
{
    size_t written = 0;
    while (input >= 0 && written < keys.size()) {
        ssize_t n = write(input, keys.data() + written, keys.size() - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            usleep(1000);
        else
            break;
    }
}

void ServerProcess::Drain(int timeoutMs)
{
    if (master < 0) {
        // Hung up: only the time passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    pollfd descriptor{master, POLLIN, 0};
    if (poll(&descriptor, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
}

termios ServerProcess::TerminalModes() const
{
    // On the controlling side these are the program's terminal's modes.
    termios modes{};
    if (tcgetattr(master, &modes) != 0)
        throw std::runtime_error("tcgetattr failed");
    return modes;
}

std::string ServerProcess::OutputAfterConsole() const
{
    size_t restored = output.rfind("\x1b[?1049l");
    return restored == std::string::npos ? std::string() : output.substr(restored);
}

void ServerProcess::Reap()
{
    int raw;
    rusage usage{};
    if (status < 0 && pid > 0 && wait4(pid, &raw, WNOHANG, &usage) == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        cpuSecondsAtExit = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
}

bool ServerProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    long long end = NowMs() + timeoutMs;
    while (output.find(text) == std::string::npos) {
        if (NowMs() > end)
            return false;
        if (status >= 0) {
            Drain(0);
            return output.find(text) != std::string::npos;
        }
        Drain(20);
        Reap();
    }
    return true;
}

bool ServerProcess::WaitForOutputAfter(const std::string& anchor, const std::string& text, int timeoutMs)
{
    auto after = [&] {
        const size_t at = output.rfind(anchor);
        return at != std::string::npos && output.find(text, at + anchor.size()) != std::string::npos;
    };
    long long end = NowMs() + timeoutMs;
    while (!after()) {
        if (NowMs() > end || status >= 0) {
            Drain(0);
            return after();
        }
        Drain(20);
        Reap();
    }
    return true;
}

int ServerProcess::WaitForExitUnread(int timeoutMs)
{
    long long end = NowMs() + timeoutMs;
    for (Reap(); status < 0 && NowMs() <= end; Reap())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return status < 0 ? -1 : WaitForExit(0);
}

int ServerProcess::WaitForExit(int timeoutMs)
{
    long long end = NowMs() + timeoutMs;
    while (status < 0) {
        Drain(20);
        Reap();
        if (status < 0 && NowMs() > end)
            return -1;
    }
    Drain(50);
    return status;
}
