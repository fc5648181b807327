#pragma once

#include "core/AdminMessages.h"
#include "engine/ConsoleEditor.h"

// The administrator's text console, drawn with ncurses on the terminal that
// started the server: console lines above, the input line at the bottom.
// Entered commands go to the script function Hud_OnConsoleCommand.
class DSConsole : public ConsoleEditor, public AdminMessageSink {
public:
    ~DSConsole() override;
    bool Init();
    // Gives the terminal back as it was and repeats the warnings the console
    // showed on standard error. From here on the process's output waits on
    // no terminal past a short deadline (FinalOutput.h): it is at its end.
    static void EndCurses();
    // The same from a signal handler, for a process that ends at once: the
    // terminal's screen and modes as they were, then the text on standard
    // error. Only what is safe in a handler; nothing is repeated.
    static void EndCursesInHaste(const char* text);
    // Reads one key without waiting, handles it and draws; always true.
    bool Update();
    // Draws each new console line as it comes, else redraws at most five
    // times a second; hands the output on to the terminal.
    void Draw();
    void ProcessCommand();
    void AddLine(const char* text, uint32_t colour);
    void Shutdown();
    // What the server prints for the administrator becomes console lines.
    void ShowAdminMessage(const char* text) override;
    // The descriptor keys arrive on while the console reads a terminal, else -1.
    int InputDescriptor() const;

private:
    // Draws the log with line `end` - 1 (counted as pushedLines) on its last
    // row; rows of lines from firstNew on are sent to the terminal whole.
    void DrawScreen(int64_t end, int64_t firstNew);

    // GetTime of the last draw; typed input is drawn at most every kInputRedrawMs.
    static constexpr uint32_t kInputRedrawMs = 200;
    uint32_t lastDraw = 0;
    int64_t drawnLines = 0;
};

extern DSConsole gConsole;
