-- The level's fog: hall a's fog volume gets its colour and density at level
-- load, and the console shows what the volume holds afterwards.

Fog = {
    volume = "hall_a_volfog",
    -- Packed 0xAARRGGBB: red 160, green 128, blue 96.
    colour = 0x40A08060,
    density = 12,
}

local function Say(text)
    DSConsole_AddMessage(text)
end

function Fog.Setup()
    local volume = WORLD.FindEntityByName(Fog.volume)
    if volume == 0 then
        return
    end
    FOGVOL.Setup(volume, Fog.colour, Fog.density)
    local r, g, b, density = FOGVOL.GetProperties(volume)
    if r then
        Say(string.format("Fog volume %s: colour %d %d %d, density %g", Fog.volume, r, g, b, density))
    end
end

local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    if not self.levelFailed then
        Fog.Setup()
    end
end
