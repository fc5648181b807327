#pragma once

#include "engine/ConsoleEditor.h"

// The administrator's text console, drawn with ncurses on the terminal that
// started the server: console lines above, the input line at the bottom.
// Entered commands go to the script function Hud_OnConsoleCommand.
class DSConsole : public ConsoleEditor {
public:
    bool Init();
    static void EndCurses();
    // Reads one key without waiting, handles it and draws; always true.
    bool Update();
    // Redraws at most five times a second.
    void Draw();
    void ProcessCommand();
    void AddLine(const char* text, uint32_t colour);
    void Shutdown();

private:
    double lastDraw = 0.0;
};

extern DSConsole gConsole;
