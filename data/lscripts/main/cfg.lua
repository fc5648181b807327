-- Server configuration: defaults here, the administrator's values in the
-- file named by CfgFile (config.ini beside the server). Cfg:Load reads it,
-- Cfg:Save writes every setting back, followed by the file's lines that Load
-- could not read, as the administrator wrote them.
Cfg = {
    ServerName = "Demo Server",
    ServerPort = 3455,
    -- The first master-server listing, "host:port"; empty: the server is
    -- listed nowhere and only answers the browsers that ask it.
    ListingMaster = "",
    -- Bytes a second that each listing service answers with, all browsers
    -- together.
    ListingReplyBytesPerSecond = 65536,
    ServerFPS = 45,
    MaxPlayers = 8,
    MaxClientsPerAddress = 4,
    GameMode = "Free For All",
    FragLimit = 20,
    TimeLimit = 15,
    PureScripts = false,
    NetcodeServerFramerate = 15,
    NetcodeEnemyPredictionInterpolation = false,
    NetcodeEnemyPredictionInterpolationFactor = 0.66,
    ServerMaps = {},
    ServerMapsFFA = { "DM_Sacred" },
    ServerMapsTDM = { "DM_Sacred" },
    ServerMapsVSH = {},
    ServerMapsTLB = {},
    ServerMapsKFS = {},
    ServerMapsCTF = {},
    ServerMapsDUE = { "DM_Sacred" },
    ServerMapsLMS = { "DM_Sacred" },
    -- What the second listing service reports besides the values above.
    ServerPassword = "",
    PublicServer = true,
    DedicatedServer = true,
    MaxSpectators = 1,
    Admin = "",
    Email = "",
    URL = "",
    Location = "",
    ModName = "",
    AllowBrightskins = false,
    AllowBunnyhopping = false,
    AllowForwardRJ = false,
    CaptureLimit = 0,
    LimitServerFPS = false,
    NoWarmup = false,
    PowerupDrop = false,
    Powerups = true,
    StopMatchOnTeamQuit = false,
    TeamDamage = false,
    WarmUpTime = 0,
    WeaponRespawnTime = 30,
    WeaponsStay = false,
    -- Settings the players may vote on.
    UserAllowBrightskins = false,
    UserAllowBunnyhopping = false,
    UserAllowForwardRJ = false,
    UserBankick = false,
    UserCaptureLimit = false,
    UserFragLimit = false,
    UserGameMode = false,
    UserKick = false,
    UserLMSLives = false,
    UserMapChange = false,
    UserMaxPlayers = false,
    UserMaxSpectators = false,
    UserPowerupDrop = false,
    UserPowerups = false,
    UserReloadMap = false,
    UserTeamDamage = false,
    UserTimeLimit = false,
    UserWeaponRespawnTime = false,
    UserWeaponsStay = false,
    UserStartupWeapon = false,
    -- The second listing master and the NAT negotiation service, as
    -- "host:port"; empty: nothing is sent to them.
    SecondListingMaster = "",
    NatNegotiationServer = "",
}

-- Values are plain data: numbers, true/false, quoted strings and flat lists
-- of those. They are read character by character, never run, so a setting
-- can never run code. Each reader takes the text and a position and returns
-- the value and the position after it, or nil.
local Escapes = {
    a = "\a", b = "\b", f = "\f", n = "\n", r = "\r", t = "\t", v = "\v",
    ["\\"] = "\\", ['"'] = '"', ["'"] = "'",
}

local function ReadString(text, pos)
    local quote = string.sub(text, pos, pos)
    local parts = {}
    local i = pos + 1
    while true do
        local c = string.sub(text, i, i)
        if c == "" then return nil end
        if c == quote then return table.concat(parts), i + 1 end
        if c == "\\" then
            local digits = string.match(text, "^%d%d?%d?", i + 1)
            local escaped = Escapes[string.sub(text, i + 1, i + 1)]
            if digits then
                local code = tonumber(digits)
                if code > 255 then return nil end
                table.insert(parts, string.char(code))
                i = i + 1 + string.len(digits)
            elseif escaped then
                table.insert(parts, escaped)
                i = i + 2
            else
                return nil
            end
        else
            table.insert(parts, c)
            i = i + 1
        end
    end
end

-- A number too large for the server (a 400-digit one reads as infinity)
-- could never be written back as a number it reads: such a line is kept as
-- the administrator wrote it.
local function IsFinite(number)
    return type(number) == "number" and number == number and number ~= math.huge and number ~= -math.huge
end

local function ReadScalar(text, pos)
    local first = string.sub(text, pos, pos)
    if first == '"' or first == "'" then return ReadString(text, pos) end
    local word = string.match(text, "^[%w_%.%+%-]+", pos)
    if not word then return nil end
    local after = pos + string.len(word)
    if word == "true" then return true, after end
    if word == "false" then return false, after end
    if string.find(word, "^[%+%-]?%.?%d") then
        local number = tonumber(word)
        if IsFinite(number) then return number, after end
    end
    return nil
end

local function SkipBlanks(text, pos)
    return string.match(text, "^%s*()", pos)
end

local function ReadValue(text, pos)
    if string.sub(text, pos, pos) ~= "{" then return ReadScalar(text, pos) end
    local list = {}
    pos = SkipBlanks(text, pos + 1)
    while string.sub(text, pos, pos) ~= "}" do
        local item, after = ReadScalar(text, pos)
        if item == nil then return nil end
        table.insert(list, item)
        pos = SkipBlanks(text, after)
        local separator = string.sub(text, pos, pos)
        if separator == "," or separator == ";" then
            pos = SkipBlanks(text, pos + 1)
        elseif separator ~= "}" then
            return nil
        end
    end
    return list, pos + 1
end

-- The whole text must be one value.
local function ParseValue(text)
    local value, after = ReadValue(text, 1)
    if value == nil or after <= string.len(text) then return nil end
    return value
end

-- A string literal on one line that ParseValue reads back unchanged.
local function Quote(text)
    local quoted = string.gsub(text, '[%c"\\]', function(c)
        if c == '"' or c == "\\" then return "\\" .. c end
        return string.format("\\%03d", string.byte(c))
    end)
    return '"' .. quoted .. '"'
end

-- The text of a value that ReadValue reads back as the same value; nil for
-- a value that has none (a NaN or an infinity, a function, a nested list).
-- tostring keeps 14 digits; a number that needs more gets the 17 that hold
-- any double.
local function FormatScalar(value)
    local kind = type(value)
    if kind == "string" then
        return Quote(value)
    elseif kind == "boolean" then
        return tostring(value)
    elseif IsFinite(value) then
        local text = tostring(value)
        if tonumber(text) ~= value then text = string.format("%.17g", value) end
        return text
    end
    return nil
end

local function FormatValue(value)
    if type(value) ~= "table" then return FormatScalar(value) end
    local items = {}
    for i = 1, table.getn(value) do
        local item = FormatScalar(value[i])
        if not item then return nil end
        table.insert(items, item)
    end
    return "{ " .. table.concat(items, ", ") .. " }"
end

-- Said on the console, where the administrator looks, and again on standard
-- error when the server ends.
local function Warn(text)
    if DSConsole_AddWarning then
        DSConsole_AddWarning(text)
    else
        io.stderr:write(text, "\n")
    end
end

-- The lines of the last loaded file that are no readable setting (comments
-- included); Save writes them back as they were.
local keptLines = {}
-- Lines already warned about: the file is loaded more than once at start-up.
local warnedLines = {}
-- The line each setting was last read from: a value set since that cannot be
-- written (a script's 0/0) is saved as that line.
local readLines = {}

function Cfg:Load()
    keptLines = {}
    local name = CfgFile or "config.ini"
    local file = io.open(name, "r")
    if not file then return end
    local number = 0
    for line in file:lines() do
        number = number + 1
        -- Editors on Windows start the file with a byte-order mark; it is no
        -- part of the first setting, and the saved file goes without it.
        if number == 1 then line = string.gsub(line, "^\239\187\191", "") end
        local _, _, key, text = string.find(line, "^%s*([%w_]+)%s*=%s*(.-)%s*$")
        local value = nil
        if key and type(Cfg[key]) ~= "function" then value = ParseValue(text) end
        if value ~= nil then
            Cfg[key] = value
            readLines[key] = line
        elseif string.find(line, "%S") then
            table.insert(keptLines, line)
            if not string.find(line, "^%s*%-%-") and not warnedLines[line] then
                warnedLines[line] = true
                Warn(string.format("Cannot read line %d of %s, kept as it is: %s", number, name, line))
            end
        end
    end
    file:close()
end

-- Written beside the file and renamed over it, so a save cut short leaves
-- the previous file whole. True once written; false, after a warning that
-- says why, when not.
function Cfg:Save()
    local name = CfgFile or "config.ini"
    -- Only names Load reads as a setting; a number or a blank in a name
    -- would be read back as another setting or none.
    local keys = {}
    for key, value in pairs(Cfg) do
        if type(key) == "string" and string.find(key, "^[%w_]+$") and type(value) ~= "function" then
            table.insert(keys, key)
        end
    end
    table.sort(keys)
    local lines = {}
    for i = 1, table.getn(keys) do
        local key = keys[i]
        local text = FormatValue(Cfg[key])
        if text then
            table.insert(lines, key .. " = " .. text)
        elseif readLines[key] then
            table.insert(lines, readLines[key])
            Warn(string.format("Cannot save %s = %s, it would not read back; kept as it was: %s", key,
                               tostring(Cfg[key]), readLines[key]))
        else
            Warn(string.format("Cannot save %s = %s, it would not read back; left out", key, tostring(Cfg[key])))
        end
    end
    for i = 1, table.getn(keptLines) do
        table.insert(lines, keptLines[i])
    end
    local temporary = name .. ".tmp"
    local file, failure = io.open(temporary, "w")
    if file then
        local written, writeFailure = file:write(table.concat(lines, "\n"), "\n")
        local closed, closeFailure = file:close()
        failure = writeFailure or closeFailure
        if written and closed then
            local renamed, renameFailure = os.rename(temporary, name)
            if renamed then return true end
            failure = renameFailure
        end
        os.remove(temporary)
    end
    Warn(string.format("Cannot save the settings to %s: %s", name, tostring(failure)))
    return false
end
