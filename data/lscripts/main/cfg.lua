-- Server configuration: defaults here, the administrator's values in the
-- file named by CfgFile (config.ini beside the server). Cfg:Load reads it,
-- Cfg:Save writes every setting back.
Cfg = {
    ServerName = "Demo Server",
    ServerPort = 3455,
    ServerFPS = 45,
    MaxPlayers = 8,
    MaxClientsPerAddress = 4,
    GameMode = "Free For All",
    FragLimit = 20,
    TimeLimit = 15,
    PureScripts = false,
    NetcodeServerFramerate = 15,
    ServerMaps = {},
    ServerMapsFFA = { "DM_Sacred" },
    ServerMapsTDM = { "DM_Sacred" },
    ServerMapsVSH = {},
    ServerMapsTLB = {},
    ServerMapsKFS = {},
    ServerMapsCTF = {},
    ServerMapsDUE = { "DM_Sacred" },
    ServerMapsLMS = { "DM_Sacred" },
}

-- Values are plain data: numbers, booleans, quoted strings and lists of those.
-- A list or string is read in an empty environment, so a setting can never
-- run code.
local function ParseValue(text)
    if text == "true" then return true end
    if text == "false" then return false end
    local number = tonumber(text)
    if number then return number end
    local first = string.sub(text, 1, 1)
    if first == '"' or first == "{" then
        local chunk = loadstring("return " .. text)
        if chunk then
            setfenv(chunk, {})
            local ok, value = pcall(chunk)
            if ok then return value end
        end
    end
    return nil
end

local function FormatValue(value)
    local kind = type(value)
    if kind == "string" then
        return string.format("%q", value)
    elseif kind == "number" or kind == "boolean" then
        return tostring(value)
    elseif kind == "table" then
        local items = {}
        for i = 1, table.getn(value) do
            local item = FormatValue(value[i])
            if item then table.insert(items, item) end
        end
        return "{ " .. table.concat(items, ", ") .. " }"
    end
    return nil
end

function Cfg:Load()
    local file = io.open(CfgFile or "config.ini", "r")
    if not file then return end
    for line in file:lines() do
        local _, _, key, text = string.find(line, "^%s*([%w_]+)%s*=%s*(.-)%s*$")
        if key and type(Cfg[key]) ~= "function" then
            local value = ParseValue(text)
            if value ~= nil then Cfg[key] = value end
        end
    end
    file:close()
end

function Cfg:Save()
    local keys = {}
    for key, value in pairs(Cfg) do
        if type(value) ~= "function" and FormatValue(value) then table.insert(keys, key) end
    end
    table.sort(keys)
    local file = io.open(CfgFile or "config.ini", "w")
    if not file then return end
    for i = 1, table.getn(keys) do
        file:write(keys[i], " = ", FormatValue(Cfg[keys[i]]), "\n")
    end
    file:close()
end
