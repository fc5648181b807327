-- The demo's console texts in the player's language: the language file has
-- one "key=text" line per text; LANG.ParseLangFile hands each line to
-- Languages_ParseLangLine. A key the file lacks keeps the built-in text.

Lang = {
    file = "../Data/LScripts/Lang/English.txt",
    texts = {},
    lines = 0,
}

function Languages_ParseLangLine(line)
    Lang.lines = Lang.lines + 1
    local _, _, key, text = string.find(line, "^%s*([%w%._]+)%s*=%s*(.-)%s*$")
    if key then
        Lang.texts[key] = text
    end
end

function Lang.Text(key, fallback)
    return Lang.texts[key] or fallback or key
end

-- The help texts of every command known by then, also those added later.
function Lang.ApplyToCommands()
    for i = 1, table.getn(ConsoleCommands) do
        local command = ConsoleCommands[i]
        command.text = Lang.Text("help." .. command.name, command.text)
    end
end

LANG.ParseLangFile(Lang.file)
DSConsole_AddMessage(Lang.Text("lang.loaded", "No language file"))

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name = string.find(text, "^%s*(%S+)")
    if name and string.lower(name) == "help" then
        Lang.ApplyToCommands()
    end
    return onCommand(text)
end
