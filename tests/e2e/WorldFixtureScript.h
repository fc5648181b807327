#pragma once

// Lua shared by the world fixture scripts: entity lookup by name (0 for
// none), a tolerance test, results packed with their count, and one report
// line per check ("<text> true" when it holds).
inline const char* const kWorldFixtureHelpers = R"(
function Found(name)
    local e = WORLD.FindEntityByName(name)
    return e ~= nil and e ~= 0
end
function Near(a, b) return a ~= nil and math.abs(a - b) < 0.05 end
function Pack(...) return {...}, select('#', ...) end
function Report(text, ok) MsgBox(text .. " " .. tostring(ok)) end
)";
