#include "engine/DSConsole.h"

#include <csignal>
#include <ncurses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/SystemInfo.h"
#include "engine/ConsoleOutput.h"
#include "script/Script.h"

DSConsole gConsole;

namespace {

bool gCursesActive = false;
ConsoleOutput gOutput;
// The terminal's modes before the console took it over; put back at the end
// directly, since the terminal library's own restore goes to the pipe.
termios gShellModes{};
bool gShellModesSaved = false;
// What the last moments of the screen get to reach a terminal at exit.
const int FinalOutputTimeoutMs = 1000;

extern "C" void IgnoreResize(int) {}

// Ctrl-S must not stop the terminal's output: the console would stop with it.
void DisableFlowControl(int terminal)
{
    termios modes{};
    if (tcgetattr(terminal, &modes) != 0)
        return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(terminal, TCSANOW, &modes);
}

// The library learns sizes from its output, which is a pipe: the console
// asks the terminal itself on every redraw instead.
void FollowTerminalSize(int terminal)
{
    winsize size{};
    if (terminal < 0 || ioctl(terminal, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return;
    if (size.ws_row != LINES || size.ws_col != COLS)
        resizeterm(size.ws_row, size.ws_col);
}

} // namespace

DSConsole::~DSConsole()
{
    InstallAdminMessageSink(nullptr);
}

bool DSConsole::Init()
{
    gShellModesSaved = isatty(STDOUT_FILENO) && tcgetattr(STDOUT_FILENO, &gShellModes) == 0;
    // Installed first, the library leaves resizes to the console (above).
    struct sigaction resize{};
    resize.sa_handler = IgnoreResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);

    initscr();
    gCursesActive = true;
    nodelay(stdscr, TRUE);
    keypad(stdscr, TRUE);
    noecho();
    if (has_colors())
        start_color();
    DisableFlowControl(STDOUT_FILENO);
    def_prog_mode();
    gOutput.Start(STDOUT_FILENO);
    return true;
}

void DSConsole::EndCurses()
{
    if (gCursesActive) {
        gCursesActive = false;
        endwin();
        gOutput.Stop(FinalOutputTimeoutMs);
        if (gShellModesSaved)
            tcsetattr(STDOUT_FILENO, TCSANOW, &gShellModes);
    }
    // The screen is gone: what it showed that matters is said again below.
    InstallAdminMessageSink(nullptr);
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

void DSConsole::Draw()
{
    double now = GetTimeSeconds();
    if (!(now - lastDraw > 0.2f))
        return;
    if (gCursesActive) {
        // The terminal has not taken the last screen yet: no new one until it
        // has, so a stalled terminal never holds up the loop.
        gOutput.Pump();
        if (gOutput.HasPending())
            return;
    }
    lastDraw = now;
    if (!gCursesActive)
        return;
    FollowTerminalSize(gOutput.TerminalDescriptor() >= 0 ? gOutput.TerminalDescriptor() : STDOUT_FILENO);
    // Only what changed goes out: an unchanged screen costs no output.
    erase();
    int inputRow = LINES - 1;
    mvprintw(inputRow, 0, "%s", prompt.Text());
    mvprintw(inputRow, 1, "%s", view.Text());
    int count = lines.Count();
    int row = inputRow - 1;
    for (int i = count - scroll; i >= 0 && row >= 0; --i, --row) {
        if (i < count)
            mvprintw(row, 0, "%s", lines.At(i).c_str());
    }
    move(inputRow, CursorColumn());
    refresh();
    gOutput.Pump();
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
    ConsoleEditor::AddLine(text, colour, gCursesActive ? COLS : 80);
}

void DSConsole::Shutdown()
{
    Reset();
}

void DSConsole::ShowAdminMessage(const char* text)
{
    AddLine(text, EchoColour);
}

int DSConsole::InputDescriptor() const
{
    // ncurses reads its keys from standard input. Anything but a terminal
    // there (a service's /dev/null) would always read as ready.
    return gCursesActive && isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
}
