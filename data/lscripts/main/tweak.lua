-- Tuning values of the demo game. Tweak:Load() runs after every
-- configuration load; the demo keeps its values here.
Tweak = {
    PlayerMove = {
        WalkSpeed = 7.0,
        RunSpeed = 11.0,
        JumpHeight = 1.2,
        Gravity = 25.0,
    },
    Glass = {
        BreakSpeed = 4.0,
        FragmentLifetime = 10.0,
    },
    PathfinderColors = {},
}

function Tweak:Load()
end
