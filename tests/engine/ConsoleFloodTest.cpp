/*
 * Pushes ConsoleEditor past its limits: texts far wider than the screen, terminals two columns
 * wide or less, typed lines longer than MaxInputLength and histories longer than historyLimit. The
 * checks show that only the newest entries survive, that lines and lineColours keep the same
 * length, and how width cuts and newlines combine.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ConsoleEditor.h"

namespace {

std::string Text(const String& s)
{
    return s.Text();
}

// A huge text in the narrowest terminal: one line per character, only the
// newest lineLimit kept, newlines still splitting inside every piece.
TEST(ConsoleFlood, HugeTextInATwoColumnTerminalBecomesOneCharacterLines)
{
    ConsoleEditor editor;
    // The text ends in "x", a newline, then "z", so the last two one-character lines must be "x"
    // and "z".
    std::string text(30000, 'x');
    text[29998] = '\n';
    text[29999] = 'z';
    editor.AddLine(text.c_str(), 7, 2);
    // Although 30000 pieces are made, only lineLimit remain, and so do their colours.
    ASSERT_EQ(editor.lines.Count(), editor.lineLimit);
    EXPECT_EQ(editor.lineColours.Count(), editor.lineLimit);
    EXPECT_EQ(Text(editor.lines.At(editor.lineLimit - 1)), "z");
    EXPECT_EQ(Text(editor.lines.At(editor.lineLimit - 2)), "x");
}

TEST(ConsoleFlood, WrapAndNewlinesTogether)
{
    // For "abcd\nef" at width 4, the cuts of three give "abc", "d\ne" and "f", and the newline
    // then splits the middle piece. Empty pieces, such as the one "ab\n" leaves, are dropped.
    const struct {
        const char* text;
        int columns;
        std::vector<std::string> lines;
    } cases[] = {
        // The width cut comes first; each piece then splits at its newlines.
        {"abcd\nef", 4, {"abc", "d", "e", "f"}},
        {"ab\ncdefgh", 4, {"ab", "cde", "fgh"}},
        {"\n\nab\n", 4, {"a", "b"}},
        {"abc", 0, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        ConsoleEditor editor;
        // A width of 0 still gives one character per line rather than no lines.
        editor.AddLine(c.text, 1, c.columns);
        std::vector<std::string> lines;
        for (int i = 0; i < editor.lines.Count(); ++i)
            lines.push_back(Text(editor.lines.At(i)));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(ConsoleFlood, TypedLineStopsAtItsLimit)
{
    ConsoleEditor editor;
    // Keys beyond MaxInputLength are ignored, and the cursor stops at the same limit.
    for (int i = 0; i < 30000; ++i)
        editor.HandleKey('x', 2, 24);
    EXPECT_EQ(editor.input.Length(), ConsoleEditor::MaxInputLength);
    EXPECT_EQ(editor.cursor, ConsoleEditor::MaxInputLength);
    // Editing still works at the limit.
    editor.HandleKey(ConsoleEditor::KeyBackspace, 2, 24);
    editor.HandleKey('y', 2, 24);
    EXPECT_EQ(Text(editor.input).back(), 'y');
    editor.HandleKey(ConsoleEditor::KeyEnter, 2, 24);
    EXPECT_EQ(editor.TakePendingCommand().Length(), ConsoleEditor::MaxInputLength);
}

TEST(ConsoleFlood, HistorySplitsEveryNewline)
{
    ConsoleEditor editor;
    std::string text;
    // Each newline makes a separate history entry: 300 commands plus "last" give 301. Keeping the
    // newest historyLimit of them, 200, drops 101, so "c101" comes first.
    for (int i = 0; i < 300; ++i)
        text.append("c").append(std::to_string(i)).append("\n");
    text += "last";
    editor.AddHistory(text.c_str());
    ASSERT_EQ(editor.history.Count(), editor.historyLimit);
    EXPECT_EQ(Text(editor.history.At(editor.historyLimit - 1)), "last");
    EXPECT_EQ(Text(editor.history.At(0)), "c101");
}

} // namespace
