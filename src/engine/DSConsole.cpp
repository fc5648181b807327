#include "engine/DSConsole.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ncurses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/SystemInfo.h"
#include "engine/BoundedWrite.h"
#include "engine/ConsoleScreenOutput.h"
#include "engine/ConsoleStreams.h"
#include "engine/FinalOutput.h"
#include "script/Script.h"

DSConsole gConsole;

namespace {

bool gCursesActive = false;
ConsoleScreenOutput gScreenOutput;
// The terminal's modes before the console took it over. The library's own
// restore at the end goes to its memory file, so they are put back here.
termios gShellModes{};
bool gShellModesSaved = false;
// What the last moments of the screen and everything said after it get, in
// all, to reach a terminal at exit; a terminal that reads takes it at once.
const int FinalOutputTimeoutMs = 2000;

// What leaves the console's screen and keypad mode when there is no time for
// the library's own end (EndCursesInHaste), learnt as the screen starts.
char gHastyEnd[128] = "";
size_t gHastyEndLength = 0;
// How long a hasty write waits for a terminal that stops reading.
const int HastyWriteTimeoutMs = 500;

extern "C" void IgnoreResize(int) {}
// Whether standard input is a terminal, learnt once at Init: the main loop
// asks on every pass, and the answer cannot change while the process runs.
bool gInputIsTerminal = false;

// Ctrl-S must not stop the terminal's output: the console, and with it the
// game loop, would stop on its next write.
void DisableFlowControl(int terminal)
{
    termios modes{};
    if (tcgetattr(terminal, &modes) != 0)
        return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(terminal, TCSANOW, &modes);
}

// The library learns the terminal's size from its output descriptor, which
// is the memory file once the screen runs: the console asks the terminal
// itself on every redraw instead.
void FollowTerminalSize()
{
    winsize size{};
    int terminal = gScreenOutput.TerminalDescriptor();
    if (terminal < 0 || ioctl(terminal, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return;
    if (size.ws_row != LINES || size.ws_col != COLS)
        resizeterm(size.ws_row, size.ws_col);
}

void LearnHastyEnd()
{
    for (const char* capability : {"rmkx", "rmcup"}) {
        const char* text = tigetstr(capability);
        if (!text || text == reinterpret_cast<const char*>(-1))
            continue;
        size_t length = strlen(text);
        if (gHastyEndLength + length >= sizeof(gHastyEnd))
            continue;
        memcpy(gHastyEnd + gHastyEndLength, text, length);
        gHastyEndLength += length;
    }
}

// Starts the library on a descriptor of its own for standard output (it
// learns the terminal's size and modes there), then points that descriptor
// at the memory file: the library never writes where it could wait.
void StartScreen()
{
    int screen = gScreenOutput.Open(STDOUT_FILENO) ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    FILE* file = screen >= 0 ? fdopen(screen, "w") : nullptr;
    SCREEN* terminalScreen = nullptr;
    if (file) {
        // Installed first, the library leaves resizes to the console (above).
        struct sigaction resize{};
        resize.sa_handler = IgnoreResize;
        sigemptyset(&resize.sa_mask);
        resize.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &resize, nullptr);
        terminalScreen = newterm(nullptr, file, stdin);
    }
    if (!terminalScreen) {
        // No memory file (or standard output closed): the library writes to
        // standard output.
        if (file)
            fclose(file);
        gScreenOutput.Close(0);
        initscr();
    }
    nodelay(stdscr, TRUE);
    keypad(stdscr, TRUE);
    noecho();
    if (has_colors())
        start_color();
    DisableFlowControl(STDOUT_FILENO);
    def_prog_mode();
    LearnHastyEnd();
    if (terminalScreen)
        dup2(gScreenOutput.CaptureDescriptor(), screen);
}

} // namespace

DSConsole::~DSConsole()
{
    InstallAdminMessageSink(nullptr);
}

bool DSConsole::Init()
{
    gShellModesSaved = isatty(STDOUT_FILENO) && tcgetattr(STDOUT_FILENO, &gShellModes) == 0;
    // Made now, so the hasty end can cut its writes short from a handler.
    PrepareBoundedWrites();
    StartScreen();
    gCursesActive = true;
    gInputIsTerminal = isatty(STDIN_FILENO) != 0;
    if (gScreenOutput.IsOpen())
        RouteStandardStreams(&gScreenOutput);
    return true;
}

void DSConsole::EndCurses()
{
    StartFinalOutput(FinalOutputTimeoutMs);
    if (gCursesActive) {
        gCursesActive = false;
        endwin();
        gScreenOutput.Close(FinalOutputMsLeft());
        if (gShellModesSaved)
            tcsetattr(STDOUT_FILENO, TCSANOW, &gShellModes);
    }
    EndStandardStreamRoute();
    // The screen is gone: what it showed that matters is said again below.
    InstallAdminMessageSink(nullptr);
}

void DSConsole::EndCursesInHaste(const char* text)
{
    if (gCursesActive) {
        WriteBounded(STDOUT_FILENO, gHastyEnd, gHastyEndLength, HastyWriteTimeoutMs, WriteMode::Blocking);
        if (gShellModesSaved)
            tcsetattr(STDOUT_FILENO, TCSANOW, &gShellModes);
    }
    WriteBounded(STDERR_FILENO, text, strlen(text), HastyWriteTimeoutMs, WriteMode::Blocking);
}

bool DSConsole::Update()
{
    int key = gCursesActive ? wgetch(stdscr) : ERR;
    int columns = gCursesActive ? COLS : 80;
    int rows = gCursesActive ? LINES : 24;
    if (HandleKey(key, columns, rows) == KeyRequestsCompletion)
        gScript.CallFunction("Hud_OnConsoleTab", 0, "%s", input.Text());
    if (dirty)
        UpdateView(columns);
    Draw();
    return true;
}

void DSConsole::DrawScreen(int64_t end, int64_t firstNew)
{
    erase();
    int inputRow = LINES - 1;
    mvaddnstr(inputRow, 0, prompt.Text(), COLS);
    mvaddnstr(inputRow, 1, view.Text(), COLS - 1);
    int64_t oldest = pushedLines - lines.Count();
    int row = inputRow - 1;
    for (int64_t line = end - 1; line >= oldest && row >= 0; --line, --row) {
        mvaddnstr(row, 0, lines.At(static_cast<int>(line - oldest)).c_str(), COLS);
        // Whole, not as a difference to what the row showed before: each
        // line reaches the terminal complete once.
        if (line >= firstNew)
            wredrawln(stdscr, row, 1);
    }
    move(inputRow, CursorColumn());
    refresh();
}

void DSConsole::Draw()
{
    if (!gCursesActive)
        return;
    bool garbled = gScreenOutput.TakeRedrawRequest();
    if (garbled)
        clearok(curscr, TRUE);
    uint32_t now = GetTime();
    if (!garbled && drawnLines == pushedLines && now - lastDraw <= kInputRedrawMs) {
        gScreenOutput.Flush();
        return;
    }
    lastDraw = now;
    FollowTerminalSize();
    int logRows = LINES - 1;
    if (scroll != 1 || logRows < 1) {
        // Paged back: the new lines show when the log is paged to its end.
        DrawScreen(pushedLines - (scroll - 1), pushedLines);
    } else {
        // More new lines than rows: a screen of them at a time, so none
        // scrolls away undrawn.
        int64_t from = std::max(drawnLines, pushedLines - lines.Count());
        if (from >= pushedLines)
            DrawScreen(pushedLines, pushedLines);
        for (; from < pushedLines; from += logRows)
            DrawScreen(std::min(from + logRows, pushedLines), from);
    }
    drawnLines = pushedLines;
    gScreenOutput.Flush();
    AdminMessagesShown();
}

void DSConsole::ProcessCommand()
{
    if (pendingCommand.Length() == 0)
        return;
    String command = TakePendingCommand();
    gScript.CallFunction("Hud_OnConsoleCommand", 0, "%s", command.c_str());
}

void DSConsole::AddLine(const char* text, uint32_t colour)
{
    // The console keeps lineLimit lines: a burst that would push undrawn
    // ones out is drawn as it comes.
    if (gCursesActive && pushedLines - drawnLines >= lineLimit / 2)
        Draw();
    ConsoleEditor::AddLine(text, colour, gCursesActive ? COLS : 80);
}

void DSConsole::Shutdown()
{
    Reset();
    drawnLines = 0;
}

void DSConsole::ShowAdminMessage(const char* text)
{
    AddLine(text, EchoColour);
}

int DSConsole::InputDescriptor() const
{
    // ncurses reads its keys from standard input. Anything but a terminal
    // there (a service's /dev/null) would always read as ready.
    return gCursesActive && gInputIsTerminal ? STDIN_FILENO : -1;
}
