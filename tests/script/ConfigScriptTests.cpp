// The demo game's configuration script (data/lscripts/main/cfg.lua): its
// reader of config.ini and its save, on real files in a temporary directory.
#include "ScriptFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigScript : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        const char* source = getenv("ENGINE_SOURCE_DIR");
        if (!source)
            source = ENGINE_SOURCE_DIR_DEFAULT;
        std::string script = ReadText(fs::path(source) / "data/lscripts/main/cfg.lua");
        ASSERT_FALSE(script.empty());
        gScript.DoBuffer(script.c_str(), "cfg.lua");
        ASSERT_TRUE(Alerts().empty()) << Alerts().back();
        directory = fs::temp_directory_path() / ("cfg-test-" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        file = directory / "config.ini";
        gScript.SetGlobalString("CfgFile", file.c_str());
        // Warnings reach the console (and the repeat after exit) through this global.
        Run("WARNINGS = {} function DSConsole_AddWarning(text) table.insert(WARNINGS, text) end");
    }

    void TearDown() override
    {
        fs::remove_all(directory);
        ScriptFixture::TearDown();
    }

    void WriteConfig(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    int Warnings() { return Global("WARNINGS").GetN(); }
    std::string Warning(int i) { return Global("WARNINGS").GetIndex(i).ToString(); }

    fs::path directory;
    fs::path file;
};

TEST_F(ConfigScript, ReadsPlainData)
{
    struct Case {
        const char* line;
        const char* check;
    } cases[] = {
        {"ServerPort = 1234", "Cfg.ServerPort == 1234"},
        {"  FragLimit=-2.5e1  ", "Cfg.FragLimit == -25"},
        {"TimeLimit = .5", "Cfg.TimeLimit == 0.5"},
        {"PureScripts = true", "Cfg.PureScripts == true"},
        {"PureScripts = false", "Cfg.PureScripts == false"},
        {"ServerName = \"A \\\"quoted\\\" name\"", "Cfg.ServerName == 'A \"quoted\" name'"},
        {"ServerName = 'single \\'s'", "Cfg.ServerName == \"single 's\""},
        {"ServerName = \"tab\\there\\065\\\\\"", "Cfg.ServerName == 'tab\\there' .. 'A\\\\'"},
        {"ServerName = \"\"", "Cfg.ServerName == ''"},
        {"ServerMaps = { \"A\", 'B'; 3, false, }",
         "table.getn(Cfg.ServerMaps) == 4 and Cfg.ServerMaps[1] == 'A' and Cfg.ServerMaps[3] == 3 and "
         "Cfg.ServerMaps[4] == false"},
        {"ServerMaps = {}", "type(Cfg.ServerMaps) == 'table' and table.getn(Cfg.ServerMaps) == 0"},
        {"NewSetting = 7", "Cfg.NewSetting == 7"},
        {"MaxPlayers = 0x10", "Cfg.MaxPlayers == 16"},
        // A byte-order mark before the first line, as editors on Windows write it.
        {"\xEF\xBB\xBFServerPort = 1234", "Cfg.ServerPort == 1234"},
    };
    for (const Case& c : cases) {
        WriteConfig(std::string(c.line) + "\n");
        Run("Cfg:Load()");
        EXPECT_TRUE(Eval(c.check)) << c.line;
        EXPECT_EQ(Warnings(), 0) << c.line;
    }
}

// A line that is no plain setting leaves the setting as it was, is named in
// a warning and is written back unchanged by the next save.
TEST_F(ConfigScript, UnreadableLinesAreWarnedAboutAndKept)
{
    const char* lines[] = {
        "ServerName = My Server",
        "MaxPlayers = 12 -- for the weekend",
        "ServerMaps = { (function() return 7 end)() }",
        "ServerMaps = { { \"nested\" } }",
        "ServerMaps = { \"A\" \"B\" }",
        "ServerName = \"unterminated",
        "ServerName = \"bad \\q escape\"",
        "ServerName = \"a\" .. \"b\"",
        "ServerPort = nan",
        "ServerPort = 0x",
        "Load = 1",
        "just some words",
    };
    std::string text = "-- my notes\n";
    for (const char* line : lines)
        text += std::string(line) + "\n";
    WriteConfig(text);
    Run("Cfg:Load()");
    EXPECT_TRUE(Eval("Cfg.ServerName == 'Demo Server' and Cfg.MaxPlayers == 8 and table.getn(Cfg.ServerMaps) == 0 "
                     "and type(Cfg.Load) == 'function'"));
    ASSERT_EQ(Warnings(), static_cast<int>(std::size(lines)));
    EXPECT_EQ(Warning(1), "Cannot read line 2 of " + file.string() + ", kept as it is: ServerName = My Server");
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_NE(Warning(static_cast<int>(i) + 1).find(lines[i]), std::string::npos) << lines[i];

    // Loaded again (as start-up does), the same lines are not warned twice.
    Run("Cfg:Load()");
    EXPECT_EQ(Warnings(), static_cast<int>(std::size(lines)));

    Run("Cfg.ServerPort = 4000; Cfg:Save()");
    std::string saved = ReadText(file);
    EXPECT_NE(saved.find("\nServerPort = 4000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n" + text), std::string::npos) << saved;
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(ConfigScript, SavedSettingsReadBackUnchanged)
{
    Run("Cfg.ServerName = 'Line\\nbreak \"quoted\" back\\\\slash\\0zero\\255'; Cfg.ServerMaps = { 'A', 2, true }; "
        "Cfg.TimeLimit = 0.1; Cfg:Save()");
    std::string saved = ReadText(file);
    // One line per setting, sorted by name.
    EXPECT_LT(saved.find("FragLimit = 20\n"), saved.find("ServerPort = 3455\n")) << saved;
    EXPECT_NE(saved.find("ServerMaps = { \"A\", 2, true }\n"), std::string::npos) << saved;
    Run("SAVED = {} for k, v in pairs(Cfg) do SAVED[k] = v end");
    Run("Cfg.ServerName = ''; Cfg.ServerMaps = {}; Cfg.TimeLimit = 0; Cfg:Load()");
    EXPECT_TRUE(Eval("Cfg.ServerName == SAVED.ServerName and Cfg.TimeLimit == 0.1 and Cfg.ServerMaps[1] == 'A' and "
                     "Cfg.ServerMaps[2] == 2 and Cfg.ServerMaps[3] == true"));
    EXPECT_EQ(Warnings(), 0);
}

// Every number is saved as text that reads back as the same number:
// tostring's 14 digits lose the last bits of these.
TEST_F(ConfigScript, SavedNumbersReadBackExactly)
{
    const char* values[] = {"0.1 + 0.2", "1 / 3", "2^53 + 2", "-1e-300 / 3", "1e308"};
    for (const char* value : values) {
        Run((std::string("EXPECTED = ") + value + "; Cfg.TimeLimit = EXPECTED; Cfg:Save(); Cfg.TimeLimit = 0; Cfg:Load()")
                .c_str());
        EXPECT_TRUE(Eval("Cfg.TimeLimit == EXPECTED")) << value << "\n" << ReadText(file);
    }
    EXPECT_EQ(Warnings(), 0);
}

// What cannot be written as a value Load reads (a NaN or an infinity a
// script made, one inside a list, a setting under a name Load does not
// read) is never written: a setting read from the file keeps the line it
// was read from, the rest is left out, and each is named.
TEST_F(ConfigScript, ValuesThatWouldNotReadBackAreNeverWritten)
{
    WriteConfig("FragLimit = 30\nServerMapsFFA = { \"A\" }\n");
    Run("Cfg:Load(); Cfg.FragLimit = 0/0; Cfg.ServerMapsFFA = { 'A', 1/0 }; Cfg.TimeLimit = -1/0; "
        "Cfg[1] = 5; Cfg['two words'] = 2; Cfg:Save()");
    std::string saved = ReadText(file);
    EXPECT_NE(saved.find("FragLimit = 30\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ServerMapsFFA = { \"A\" }\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nTimeLimit"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("inf"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("two words"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\n1 = "), std::string::npos) << saved;
    ASSERT_EQ(Warnings(), 3);
    EXPECT_NE(Warning(1).find("Cannot save FragLimit = "), std::string::npos) << Warning(1);
    EXPECT_NE(Warning(1).find("kept as it was: FragLimit = 30"), std::string::npos) << Warning(1);
    EXPECT_NE(Warning(2).find("kept as it was: ServerMapsFFA = { \"A\" }"), std::string::npos) << Warning(2);
    EXPECT_EQ(Warning(3), "Cannot save TimeLimit = -inf, it would not read back; left out");

    // A number too large to hold is a line Load cannot read, kept as written.
    const std::string digits = "FragLimit = 1" + std::string(399, '0');
    WriteConfig(digits + "\nTimeLimit = -1e400\n");
    Run("Cfg.FragLimit = 20; Cfg.TimeLimit = 15; Cfg[1] = nil; Cfg['two words'] = nil; "
        "Cfg.ServerMapsFFA = { 'A' }; Cfg:Load()");
    EXPECT_TRUE(Eval("Cfg.FragLimit == 20 and Cfg.TimeLimit == 15"));
    ASSERT_EQ(Warnings(), 5);
    EXPECT_NE(Warning(4).find("kept as it is: " + digits), std::string::npos) << Warning(4);
    Run("Cfg:Save()");
    saved = ReadText(file);
    EXPECT_NE(saved.find("\n" + digits + "\nTimeLimit = -1e400\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("inf"), std::string::npos) << saved;
}

// A save that cannot be written says so, returns false and leaves the file
// as it was.
TEST_F(ConfigScript, FailedSaveIsWarnedAbout)
{
    WriteConfig("ServerPort = 1111\n");
    fs::create_directories(file.string() + ".tmp");
    Run("Cfg.ServerPort = 2222");
    EXPECT_TRUE(Eval("Cfg:Save() == false"));
    ASSERT_EQ(Warnings(), 1);
    EXPECT_EQ(Warning(1).rfind("Cannot save the settings to " + file.string() + ": ", 0), 0u) << Warning(1);
    EXPECT_EQ(ReadText(file), "ServerPort = 1111\n");

    // The file itself is a directory: the rename fails, no temporary stays.
    fs::remove_all(directory);
    fs::create_directories(file);
    EXPECT_TRUE(Eval("Cfg:Save() == false"));
    ASSERT_EQ(Warnings(), 2);
    EXPECT_EQ(Warning(2).rfind("Cannot save the settings to " + file.string() + ": ", 0), 0u) << Warning(2);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

} // namespace
