#pragma once

// Script text for the tests of a console whose output nobody takes: a
// command that says more than any buffer on the way holds, and markers that
// tell the test, through files in Bin/, what the game did without the test
// reading the output.

#include <chrono>
#include <string>
#include <thread>

#include "ServerProcess.h"

// "flood" says more than the terminal's buffers and the console's own hold
// for a terminal that reads nothing (256 KiB) take together; it leaves the
// file "flooding" first, so the command's arrival shows without reading.
// "floodhold" says fewer lines than make the console draw at once, then
// holds the frame until a stop, so they are never drawn: they wait for the
// terminal the console gives back.
inline const char* const FloodCommand = R"(
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local filler = string.rep("0123456789", 27)
    if text == "flood" then
        local marker = io.open("flooding", "w")
        marker:close()
        for i = 1, 1500 do MsgBox("FLOOD " .. i .. " " .. filler) end
        return
    end
    if text == "floodhold" then
        for i = 1, 40 do MsgBox("HELD " .. i .. " " .. filler) end
        local marker = io.open("holding", "w")
        marker:close()
        while true do end
    end
    onCommand(text)
end
)";

// The game says when it closes, also in a file: a terminal that never reads
// again gets nothing.
inline const char* const CloseMarker = R"(
local close = Game.Close
function Game:Close()
    close(self)
    local marker = io.open("closed", "w")
    marker:close()
    MsgBox("GAME CLOSED")
end
)";

// Polls for a file without reading the output.
inline bool FileAppears(const ServerProcess& server, const std::string& path, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (server.FileExists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return server.FileExists(path);
}

// Floods the console, then holds the frame with undrawn lines (see
// FloodCommand), and removes the settings so that a stop shows it saved
// them; nothing reads the output meanwhile. False when the hold never came.
[[nodiscard]] inline bool FloodAndHoldConsole(ServerProcess& server)
{
    server.Type("flood\r");
    server.Type("floodhold\r");
    if (!FileAppears(server, "Bin/holding", 15000))
        return false;
    server.RemoveFile("Bin/config.ini");
    return true;
}
