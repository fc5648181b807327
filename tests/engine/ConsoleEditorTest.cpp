/*
 * Drives a fresh ConsoleEditor per test through its key handler and checks the lines it echoes,
 * its history, the pending command, the cursor and the scrolled views. Key sends each key to
 * HandleKey with a fixed 21 by 10 screen and then calls UpdateView, so view, viewStart and
 * CursorColumn are current after every key. Type sends a string one character at a time, and Enter
 * adds the enter key, which is how commands reach the history and the pending slot.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ConsoleEditor.h"

namespace {

// The split and scroll checks below depend on this width: 41 characters become lines of 20, 20 and
// 1, and a 26-character input shows from its eighth character.
constexpr int Columns = 21; // a line width of 20
constexpr int Rows = 10;

class ConsoleEditorTest : public ::testing::Test {
protected:
    void Type(const std::string& text)
    {
        // The cast keeps bytes above 127 positive, so they reach HandleKey as codes 128 to 255
        // rather than as negative numbers.
        for (char c : text)
            Key(static_cast<unsigned char>(c));
    }
    void Key(int key)
    {
        // UpdateView runs after HandleKey so the view reflects the cursor as moved by this key;
        // with the order reversed, it would lag one key behind.
        editor.HandleKey(key, Columns, Rows);
        editor.UpdateView(Columns);
    }
    void Enter(const std::string& text)
    {
        Type(text);
        Key(ConsoleEditor::KeyEnter);
    }
    std::string Input() const { return Text(editor.input); }
    std::string View() const { return Text(editor.view); }
    std::string Line(int i) const { return Text(editor.lines.At(i)); }
    std::string History(int i) const { return Text(editor.history.At(i)); }
    // Compares through std::string so failures print readable text.
    static std::string Text(const String& s) { return s.Text(); }

    ConsoleEditor editor;
};

// TakePendingCommand hands over the command that was entered and is empty once nothing new was
// sent.
TEST_F(ConsoleEditorTest, EnterEchoesTheCommandAndQueuesIt)
{
    Enter("status");
    ASSERT_EQ(editor.lines.Count(), 1);
    EXPECT_EQ(Line(0), "status");
    EXPECT_EQ(editor.lineColours.At(0), 0xFFFFBA7Au);
    ASSERT_EQ(editor.history.Count(), 1);
    EXPECT_EQ(Text(editor.TakePendingCommand()), "status");
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(editor.cursor, 0);

    // Enter on an empty input echoes nothing and sends nothing.
    Key(ConsoleEditor::KeyEnter);
    EXPECT_EQ(editor.lines.Count(), 1);
    EXPECT_EQ(editor.history.Count(), 1);
    EXPECT_EQ(Text(editor.TakePendingCommand()), "");
}

TEST_F(ConsoleEditorTest, HistoryBrowsingReturnsToTheLineBeingTyped)
{
    Enter("a");
    Enter("b");
    // The unsent "x" is held as an extra history entry while browsing, which is why the count
    // reaches 3 with only two commands entered.
    Type("x");
    Key(ConsoleEditor::KeyUp);
    EXPECT_EQ(Input(), "b");
    Key(ConsoleEditor::KeyUp);
    EXPECT_EQ(Input(), "a");
    Key(ConsoleEditor::KeyUp); // stays at the oldest entry
    EXPECT_EQ(Input(), "a");
    Key(ConsoleEditor::KeyDown);
    EXPECT_EQ(Input(), "b");
    Key(ConsoleEditor::KeyDown);
    EXPECT_EQ(Input(), "x");
    EXPECT_EQ(editor.historyPos, -2);
    EXPECT_EQ(editor.cursor, 1);

    // Browsing again replaces the saved line instead of adding another.
    Key(ConsoleEditor::KeyUp);
    EXPECT_EQ(Input(), "b");
    EXPECT_EQ(editor.history.Count(), 3);
}

// Recalling and sending a command stores it where the saved empty line was, so the history holds
// two entries, not three.
TEST_F(ConsoleEditorTest, RecalledCommandIsSentAgain)
{
    Enter("status");
    Key(ConsoleEditor::KeyUp);
    Key(ConsoleEditor::KeyEnter);
    EXPECT_EQ(Text(editor.TakePendingCommand()), "status");
    // The empty saved line made way for the command.
    ASSERT_EQ(editor.history.Count(), 2);
    EXPECT_EQ(History(1), "status");
}

// 101 lines leave 100 starting at "1", and 201 commands leave 200 starting at "c1", so the oldest
// entry is dropped first; lineColours stays the same length as lines.
TEST_F(ConsoleEditorTest, LimitsDropTheOldestEntries)
{
    for (int i = 0; i < 101; ++i)
        editor.AddLine(std::to_string(i).c_str(), 0, Columns);
    ASSERT_EQ(editor.lines.Count(), 100);
    EXPECT_EQ(Line(0), "1");
    EXPECT_EQ(editor.lineColours.Count(), 100);

    for (int i = 0; i < 201; ++i)
        Enter(std::string("c").append(std::to_string(i)));
    ASSERT_EQ(editor.history.Count(), 200);
    EXPECT_EQ(History(0), "c1");
}

// Forty-one characters at width 20 give 20, 20 and 1. The blank line between "first" and "second"
// is dropped, so only two lines are added, and an empty text adds none.
TEST_F(ConsoleEditorTest, LongAndMultiLineTextsAreSplit)
{
    std::string text(41, 'x'); // 2w + 1
    editor.AddLine(text.c_str(), 7, Columns);
    ASSERT_EQ(editor.lines.Count(), 3);
    EXPECT_EQ(Line(0).size(), 20u);
    EXPECT_EQ(Line(1).size(), 20u);
    EXPECT_EQ(Line(2), "x");

    editor.AddLine("first\n\nsecond", 7, Columns);
    ASSERT_EQ(editor.lines.Count(), 5);
    EXPECT_EQ(Line(3), "first");
    EXPECT_EQ(Line(4), "second");

    editor.AddLine("", 7, Columns);
    EXPECT_EQ(editor.lines.Count(), 5);
}

TEST_F(ConsoleEditorTest, RefusedCharacters)
{
    // '#', codes below 32 and codes from 128 up are refused, while space, '~' and 127 are taken as
    // characters.
    const int refused[] = {'#', 31, 0, 128, 200, 255, 256};
    for (int key : refused)
        Key(key);
    EXPECT_EQ(Input(), "");
    Type(" ~");
    Key(127);
    EXPECT_EQ(Input(), " ~\x7f");
    // Codes without an action change nothing.
    Key(-1);
    Key(400);
    EXPECT_EQ(Input(), " ~\x7f");
}

// Left moves the cursor from 4 to 3, and "l" is inserted there, giving "hello" with the cursor at
// 4. Backspace removes the character before the cursor, Delete the one under it, and five lefts
// from 3 stop at 0.
TEST_F(ConsoleEditorTest, EditingAtTheCursor)
{
    Type("helo");
    Key(ConsoleEditor::KeyLeft);
    Type("l");
    EXPECT_EQ(Input(), "hello");
    EXPECT_EQ(editor.cursor, 4);
    Key(ConsoleEditor::KeyBackspace);
    EXPECT_EQ(Input(), "helo");
    Key(ConsoleEditor::KeyDelete);
    EXPECT_EQ(Input(), "hel");
    Key(ConsoleEditor::KeyDelete); // at the end: nothing
    EXPECT_EQ(Input(), "hel");
    for (int i = 0; i < 5; ++i)
        Key(ConsoleEditor::KeyLeft);
    EXPECT_EQ(editor.cursor, 0);
    Key(ConsoleEditor::KeyBackspaceAscii); // at the start: nothing
    EXPECT_EQ(Input(), "hel");
    Key(ConsoleEditor::KeyRight);
    EXPECT_EQ(editor.cursor, 1);
}

// The cursor column is cursor minus viewStart plus one. With 26 characters the view starts at 7,
// so the column is 26 - 7 + 1 = 20; at the start it is 0 - 0 + 1 = 1.
TEST_F(ConsoleEditorTest, LongInputKeepsTheCursorVisible)
{
    std::string text = "abcdefghijklmnopqrstuvwxyz"; // 26 characters, width 20
    Type(text);
    // The cursor after the last character stays on the screen (column < 21).
    EXPECT_EQ(View(), text.substr(7));
    EXPECT_EQ(editor.CursorColumn(), 20);
    for (int i = 0; i < 26; ++i)
        Key(ConsoleEditor::KeyLeft);
    EXPECT_EQ(editor.viewStart, 0);
    EXPECT_EQ(View(), text.substr(0, 20));
    EXPECT_EQ(editor.CursorColumn(), 1);

    // SetCurrText puts the cursor after the new text, and UpdateView then scrolls the view so that
    // the cursor stays on the screen.
    editor.SetCurrText(text.c_str());
    editor.UpdateView(Columns);
    EXPECT_EQ(editor.cursor, 26);
    EXPECT_GE(editor.CursorColumn(), 1);
    EXPECT_LE(editor.CursorColumn(), 20);
}

// A page is one screen of 10 rows, and scroll never goes below 1. With 35 lines it rises 1, 11, 21
// and stops at 25, that is 35 - 10, then falls 15, 5, 1.
TEST_F(ConsoleEditorTest, PagingTheLines)
{
    for (int i = 0; i < 5; ++i)
        editor.AddLine("line", 0, Columns);
    // Fewer lines than rows: the view does not move.
    Key(ConsoleEditor::KeyPageUp);
    EXPECT_EQ(editor.scroll, 1);

    for (int i = 0; i < 30; ++i)
        editor.AddLine("more", 0, Columns);
    Key(ConsoleEditor::KeyPageUp);
    EXPECT_EQ(editor.scroll, 11);
    Key(ConsoleEditor::KeyPageUp);
    EXPECT_EQ(editor.scroll, 21);
    Key(ConsoleEditor::KeyPageUp);
    EXPECT_EQ(editor.scroll, 25); // clamped at count - rows
    Key(ConsoleEditor::KeyPageDown);
    EXPECT_EQ(editor.scroll, 15);
    Key(ConsoleEditor::KeyPageDown);
    EXPECT_EQ(editor.scroll, 5);
    Key(ConsoleEditor::KeyPageDown);
    EXPECT_EQ(editor.scroll, 1);
}

TEST_F(ConsoleEditorTest, TabAsksForCompletion)
{
    Type("sta");
    // Tab leaves the input as it is and only returns KeyRequestsCompletion, so the caller has to
    // act on the request.
    EXPECT_EQ(editor.HandleKey(ConsoleEditor::KeyTab, Columns, Rows), ConsoleEditor::KeyRequestsCompletion);
    EXPECT_EQ(Input(), "sta");
}

} // namespace
