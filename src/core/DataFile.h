#pragma once

class Stream;

// Opening data files by path-space path from this library. The path space
// itself (gFileSystem) lives in a library that builds on this one, so its
// unit installs an opener here during static initialisation; a program
// without the path space has none, and every open fails. The caller owns the
// stream it gets and deletes it to close it.
using DataFileOpener = Stream* (*)(const char* path, const char* mode);

void SetDataFileOpener(DataFileOpener opener);
Stream* OpenDataFile(const char* path, const char* mode);
