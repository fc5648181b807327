// LANG.ParseLangFile run by real Lua on real language files: every line
// reaches Languages_ParseLangLine once, in file order, without its line end.
#include "fs/FsTestUtil.h"
#include "script/ScriptFixture.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class LangLibrary : public ScriptFixture {
protected:
    void SetUp() override
    {
        // The working directory moves into the temporary directory so that bare file names resolve
        // there. The callback brackets each line so that empty lines still show.
        ScriptFixture::SetUp();
        cwd = std::make_unique<WorkingDirectory>(dir.path);
        Run("LINES = {} function Languages_ParseLangLine(line) table.insert(LINES, '[' .. line .. ']') end");
    }
    void TearDown() override
    {
        // The working directory is restored before the base fixture tears down.
        cwd.reset();
        ScriptFixture::TearDown();
    }
    std::string Lines()
    {
        // LINES is emptied so that each case collects only its own lines.
        gScript.DoString("LINES_TEXT = table.concat(LINES, ',') LINES = {}");
        return Global("LINES_TEXT").ToString();
    }

    TempDir dir;
    std::unique_ptr<WorkingDirectory> cwd;
};

TEST_F(LangLibrary, EachLineGoesOnceWithoutItsLineEnd)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* lines;
    };
    const Case cases[] = {
        {"three lines", "Hello=Hi\nBye=See you\nQuit=Leave\n", "[Hello=Hi],[Bye=See you],[Quit=Leave]"},
        {"carriage returns", "one\r\ntwo\r\nthree", "[one],[two],[three]"},
        {"empty lines", "\nmiddle\n\n", "[],[middle],[]"},
        {"format characters", "%s %d %%\n", "[%s %d %%]"},
        {"a line too long ends the file", "first\n" + std::string(1100, 'x') + "\nnever\n", "[first]"},
        {"empty file", "", ""},
    };
    // The file is written as "english.txt" but opened as "English.TXT", so the name is found
    // whatever its case. After the 1100-character line, parsing stops and "never" is not
    // delivered.
    for (const Case& c : cases) {
        WriteBytes(dir / "english.txt", c.bytes);
        Run("LANG.ParseLangFile('English.TXT')");
        EXPECT_EQ(Lines(), c.lines) << c.what;
    }
    // A missing file and a missing argument both give no lines and no alert.
    Run("LANG.ParseLangFile('missing.txt') LANG.ParseLangFile()");
    EXPECT_EQ(Lines(), "");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(LangLibrary, AMissingCallbackIsAScriptError)
{
    WriteBytes(dir / "english.txt", "Hello=Hi\n");
    Run("Languages_ParseLangLine = nil");
    // Reported to _ALERT, then the process ends as for any script error.
    EXPECT_EXIT(gScript.DoString("LANG.ParseLangFile('english.txt')"), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

} // namespace
