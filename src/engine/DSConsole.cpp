#include "engine/DSConsole.h"

#include <ncurses.h>
#include <termios.h>
#include <unistd.h>

#include "core/SystemInfo.h"
#include "script/Script.h"

DSConsole gConsole;

namespace {

bool gCursesActive = false;
// Whether standard input is a terminal, learnt once at Init: the main loop
// asks on every pass, and the answer cannot change while the process runs.
bool gInputIsTerminal = false;

// Ctrl-S must not stop the terminal's output: the console, and with it the
// game loop, would stop on its next write. The terminal library restores the
// modes it found at the end.
void DisableFlowControl(int terminal)
{
    termios modes{};
    if (tcgetattr(terminal, &modes) != 0)
        return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(terminal, TCSANOW, &modes);
}

} // namespace

DSConsole::~DSConsole()
{
    InstallAdminMessageSink(nullptr);
}

bool DSConsole::Init()
{
    initscr();
    gCursesActive = true;
    gInputIsTerminal = isatty(STDIN_FILENO) != 0;
    nodelay(stdscr, TRUE);
    keypad(stdscr, TRUE);
    noecho();
    if (has_colors())
        start_color();
    DisableFlowControl(STDOUT_FILENO);
    def_prog_mode();
    return true;
}

void DSConsole::EndCurses()
{
    if (gCursesActive) {
        gCursesActive = false;
        endwin();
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
    lastDraw = now;
    if (!gCursesActive)
        return;
    clear();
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
    return gCursesActive && gInputIsTerminal ? STDIN_FILENO : -1;
}
