#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

// The terminal-free part of the server console: the input line with its
// cursor and visible window, the command history and the console lines.
// The terminal size comes in as arguments, so the key, history and line
// rules run (and are tested) without a screen.
class ConsoleEditor {
public:
    // Key codes as the terminal library delivers them.
    enum Key {
        KeyTab = 9,
        KeyEnter = 10,
        KeyBackspaceAscii = 8,
        KeyDown = 258,
        KeyUp = 259,
        KeyLeft = 260,
        KeyRight = 261,
        KeyBackspace = 263,
        KeyDelete = 330,
        KeyPageDown = 338,
        KeyPageUp = 339,
    };

    // What the caller has to do after a key.
    enum KeyResult {
        KeyHandled,
        KeyRequestsCompletion, // Tab: hand the input to the completion callback
    };

    // Colour of echoed commands and of lines added by scripts (bytes from the
    // highest: 255, 255, 186, 122).
    static constexpr uint32_t EchoColour = 0xFFFFBA7Au;

    // Longest input line: further typed characters are refused. Commands
    // are short; this keeps a pasted flood from growing the line (and every
    // copy of it) without end.
    static constexpr int MaxInputLength = 1024;

    ConsoleEditor();

    // columns and rows: the terminal size; the line width is columns - 1.
    KeyResult HandleKey(int key, int columns, int rows);
    void AddLine(const char* text, uint32_t colour, int columns);
    void AddHistory(const char* text);
    void SetCurrText(const char* text);
    // Recomputes the visible part of the input line.
    void UpdateView(int columns);
    // Column of the terminal cursor on the input row.
    int CursorColumn() const { return 1 + cursor - viewStart; }
    void Reset();

    // Takes the command entered since the last call (empty when none).
    String TakePendingCommand();

    String input;
    String view;
    int32_t viewStart;
    String prompt;
    int32_t cursor;
    int32_t historyLimit;
    int32_t historyPos;
    int32_t lineLimit;
    int32_t scroll;
    Array<String> history;
    Array<String> lines;
    Array<uint32_t> lineColours;
    String pendingCommand;
    uint8_t dirty;
    // Console lines added since the start, those dropped from the front
    // included: the console draws each new one as it comes.
    int64_t pushedLines;

private:
    void PushLine(const String& line, uint32_t colour);
    void AddHistoryEntry(const String& entry);
    void HistoryBack();
    void HistoryForward();
    void InsertChar(char c, int width);
    void RemoveAt(int index);
    void AdjustViewAfterRemoval(int width);
    void ShowHistoryEntry();
};
