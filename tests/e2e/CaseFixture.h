#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The text of a script fixture in tests/e2e/fixtures/.
inline std::string FixtureText(const std::string& name)
{
    const char* dir = getenv("ENGINE_SOURCE_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : ENGINE_SOURCE_DIR_DEFAULT) + "/tests/e2e/fixtures/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The end of a long run's output, where a failure shows.
inline std::string Tail(const std::string& output)
{
    return output.size() > 20000 ? output.substr(output.size() - 20000) : output;
}
