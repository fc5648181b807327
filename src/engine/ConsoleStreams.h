#pragma once

class ConsoleScreenOutput;

// While the console runs, standard output and error (what a script or a
// library prints straight away) go through the console's screen output: in
// order with the screen, and never waiting on a terminal that stops reading.
// Streams taken meanwhile (a script's io.stderr) write straight to their
// descriptor again once the console ends.
void RouteStandardStreams(ConsoleScreenOutput* output);
// Puts the process's own streams back; null output from then on.
void RestoreStandardStreams();
