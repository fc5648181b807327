/*
 * Edits the console's input line, history and scroll-back without touching a terminal. HandleKey
 * changes input, cursor and viewStart for each key. Enter echoes the line through AddLine, records
 * it with AddHistory and leaves it in pendingCommand for TakePendingCommand. historyPos is -1
 * while not browsing and -2 once browsing has stepped forward onto the saved live line; the up and
 * down keys move between these states and the stored entries. Most changes set dirty, and lines
 * and lineColours grow and shrink together, one colour per line.
 */
#include "engine/ConsoleEditor.h"

#include <cstring>
#include <string>

namespace {

int LineWidth(int columns)
{
    // A width below 1 would never let a long text shrink.
    return columns - 1 < 1 ? 1 : columns - 1;
}

// Calls take(start, length) for every piece of text[begin, end) between
// newlines (which belong to no piece), empty pieces included.
template <typename Take>
void ForEachNewlinePiece(const char* text, int begin, int end, Take take)
{
    int start = begin;
    // i runs up to end itself so that the last piece is taken, and text[end] is never read; for
    // example, "a\n\nb" gives "a", "" and "b".
    for (int i = begin; i <= end; ++i) {
        if (i == end || text[i] == '\n') {
            take(start, i - start);
            start = i + 1;
        }
    }
}

} // namespace

ConsoleEditor::ConsoleEditor()
{
    Reset();
}

void ConsoleEditor::Reset()
{
    input = String();
    view = String();
    viewStart = 0;
    prompt = String(">");
    cursor = 0;
    historyLimit = 200;
    historyPos = -1;
    lineLimit = 100;
    scroll = 1;
    history.Reset(0);
    lines.Reset(0);
    lineColours.Reset(0);
    pendingCommand = String();
    dirty = 0;
    pushedLines = 0;
}

String ConsoleEditor::TakePendingCommand()
{
    String command = pendingCommand;
    pendingCommand = String();
    return command;
}

void ConsoleEditor::AddLine(const char* text, uint32_t colour, int columns)
{
    int length = text ? static_cast<int>(strlen(text)) : 0;
    int width = LineWidth(columns);
    // Cut into pieces of the line width first, then each piece at its
    // newlines; one pass, however long the text.
    for (int begin = 0; begin < length; begin += width) {
        // With width 79, a 200-character text is cut at 0, 79 and 158, the last chunk 42 long;
        // empty pieces, from adjacent or bordering newlines, are skipped.
        int end = length - begin > width ? begin + width : length;
        ForEachNewlinePiece(text, begin, end, [&](int start, int count) {
            if (count > 0)
                PushLine(String(std::string(text + start, static_cast<size_t>(count)).c_str()), colour);
        });
    }
}

void ConsoleEditor::PushLine(const String& line, uint32_t colour)
{
    lines.Push(line);
    lineColours.Push(colour);
    ++pushedLines;
    // Past lineLimit the oldest line and its colour are removed, keeping both arrays aligned;
    // pushedLines still counts the removed line.
    if (lines.Count() > lineLimit) {
        lines.RemoveAt(0);
        lineColours.RemoveAt(0);
    }
    dirty = 1;
}

void ConsoleEditor::AddHistory(const char* text)
{
    if (!text)
        text = "";
    ForEachNewlinePiece(text, 0, static_cast<int>(strlen(text)), [&](int start, int count) {
        AddHistoryEntry(String(std::string(text + start, static_cast<size_t>(count)).c_str()));
    });
}

void ConsoleEditor::AddHistoryEntry(const String& entry)
{
    int count = history.Count();
    // An empty last entry is overwritten, so at most one empty entry trails the history.
    if (count > 0 && history.At(count - 1).Length() == 0)
        history.At(count - 1) = entry;
    else
        history.Push(entry);
    if (history.Count() > historyLimit)
        history.RemoveAt(0);
    dirty = 1;
}

void ConsoleEditor::SetCurrText(const char* text)
{
    input = String(text ? text : "");
    cursor = input.Length();
    dirty = 1;
}

void ConsoleEditor::UpdateView(int columns)
{
    int width = LineWidth(columns);
    int length = input.Length();
    if (cursor > length)
        cursor = length;
    // Keep the cursor inside the visible window (columns 1 to width), also
    // for recalled or set texts longer than the line.
    if (length < width)
        viewStart = 0;
    // For example, with width 9, an input of 20, cursor 15 and viewStart 0: 15 > 8, so viewStart
    // becomes 7 and the cursor sits in column 9.
    if (viewStart > cursor)
        viewStart = cursor;
    if (cursor - viewStart > width - 1)
        viewStart = cursor - (width - 1);
    if (viewStart < 0)
        viewStart = 0;
    view = input.Mid(width, viewStart);
}

void ConsoleEditor::ShowHistoryEntry()
{
    cursor = input.Length();
    view = input;
    viewStart = 0;
}

void ConsoleEditor::HistoryBack()
{
    if (history.Count() == 0)
        return;
    if (historyPos == -1) {
        // Browsing starts by saving the live input as the last entry, then shows the entry before
        // it.
        AddHistory(input.c_str());
        historyPos = history.Count() - 2;
    } else if (historyPos == -2) {
        // At -2 the saved live line is the last entry; it is replaced with the current input
        // before stepping back.
        history.RemoveAt(history.Count() - 1);
        AddHistory(input.c_str());
        historyPos = history.Count() - 2;
    } else if (historyPos > 0) {
        historyPos--;
    }
    // A single saved entry leaves nothing before it to show.
    if (historyPos < 0)
        historyPos = 0;
    input = history.At(historyPos);
    ShowHistoryEntry();
}

void ConsoleEditor::HistoryForward()
{
    int count = history.Count();
    if (historyPos >= 0 && historyPos < count - 1)
        historyPos++;
    if (historyPos >= 0)
        input = history.At(historyPos);
    else if (historyPos == -1)
        input = String();
    // Reaching the last entry, which is the saved live line, switches to -2 so that a later up key
    // refreshes it.
    if (historyPos == count - 1)
        historyPos = -2;
    ShowHistoryEntry();
}

void ConsoleEditor::RemoveAt(int index)
{
    int length = input.Length();
    // Keeps the index characters before it and the length - index - 1 characters after it,
    // dropping the one at index.
    input = input.Mid(index, 0) + input.Mid(length - index - 1, index + 1);
}

void ConsoleEditor::AdjustViewAfterRemoval(int width)
{
    int length = input.Length();
    if (length <= width)
        viewStart = 0;
    else if (cursor == length && viewStart > 0)
        viewStart--;
}

void ConsoleEditor::InsertChar(char c, int width)
{
    int length = input.Length();
    if (length >= MaxInputLength)
        return;
    String inserted = input.Mid(cursor, 0);
    inserted.Append(c);
    input = inserted + input.Mid(length - cursor, cursor);
    cursor++;
    // Scrolls the window one column when the cursor passes its right edge.
    if (cursor - viewStart > width)
        viewStart++;
}

ConsoleEditor::KeyResult ConsoleEditor::HandleKey(int key, int columns, int rows)
{
    int width = LineWidth(columns);
    KeyResult result = KeyHandled;
    switch (key) {
    case KeyEnter:
        AddLine(input.c_str(), EchoColour, columns);
        // An empty line is echoed (adding no line) but is neither recorded nor left as a command.
        if (input.Length() > 0) {
            AddHistory(input.c_str());
            historyPos = -1;
            pendingCommand = input;
        }
        input = String();
        view = String();
        cursor = 0;
        viewStart = 0;
        scroll = 1;
        break;
    case KeyDown:
        HistoryForward();
        break;
    case KeyUp:
        HistoryBack();
        break;
    case KeyLeft:
        if (cursor > 0) {
            cursor--;
            if (cursor < viewStart)
                viewStart--;
        }
        break;
    case KeyRight:
        if (cursor < input.Length()) {
            cursor++;
            if (cursor - viewStart > view.Length() && input.Length() > width)
                viewStart++;
        }
        break;
    case KeyPageDown:
        // With rows 24, scroll 30 becomes 6, and any scroll up to 25 becomes 1; scroll never drops
        // below 1.
        if (scroll <= rows + 1)
            scroll = 1;
        else
            scroll -= rows;
        break;
    case KeyPageUp: {
        int count = lines.Count();
        // With 100 lines and rows 24, scroll 1 becomes 25, and scroll 60 is capped at 76, which is
        // count - rows.
        if (count - rows > scroll + rows)
            scroll += rows;
        else if (count > rows)
            scroll = count - rows;
        break;
    }
    case KeyBackspaceAscii:
    case KeyBackspace:
        if (cursor > 0) {
            RemoveAt(cursor - 1);
            cursor--;
            AdjustViewAfterRemoval(width);
        }
        break;
    case KeyDelete:
        if (cursor < input.Length()) {
            RemoveAt(cursor);
            AdjustViewAfterRemoval(width);
        }
        break;
    case KeyTab:
        result = KeyRequestsCompletion;
        break;
    default:
        if (key >= 0 && key <= 256) {
            char c = static_cast<char>(static_cast<int8_t>(key & 0xFF));
            // Refuses control characters, bytes 128 and up (negative as signed char), key 256
            // (byte 0) and '#'.
            if (static_cast<signed char>(c) >= 32 && c != '#')
                InsertChar(c, width);
        } else {
            return KeyHandled; // no key: nothing changes
        }
        break;
    }
    dirty = 1;
    return result;
}
