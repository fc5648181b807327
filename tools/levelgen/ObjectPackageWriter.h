#pragma once

#include <string>
#include <vector>

class Object;

// Writes objects as an object package file, each under its class and own
// name, as the engine's package reader takes it.
bool WriteObjectPackage(const std::string& path, const char* packageName, const std::vector<Object*>& objects);
