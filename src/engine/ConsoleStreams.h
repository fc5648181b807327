#pragma once

class ConsoleScreenOutput;

// While the console runs, standard output and error (what a script or a
// library prints straight away) go through the console's screen output: in
// order with the screen, and never waiting on a terminal or pipe that stops
// reading.
void RouteStandardStreams(ConsoleScreenOutput* output);
// The console ended: standard output and error (and the streams taken
// meanwhile, a script's io.stderr) write to their own descriptors again,
// within the final output's deadline (FinalOutput.h), so nothing printed
// at the end can hold the process on a terminal or pipe that stopped reading.
void EndStandardStreamRoute();
