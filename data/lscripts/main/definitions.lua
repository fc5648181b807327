-- Names and numbers shared by the demo game's scripts.
SystemStates = {
    Shutdown = 0,
    DedicatedServer = 3,
}

ConsoleCommands = {
    { name = "help", text = "lists the commands" },
    { name = "status", text = "shows the map, the game mode, the players and the uptime" },
    { name = "entities", text = "lists the models in the world" },
    { name = "quit", text = "saves the configuration and stops the server" },
}
