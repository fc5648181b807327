/*
 * Runs one whole import for a test. The constructor wraps the bytes in a stream, then builds the
 * tokenizer and calls HkeWorld::Import with standard output captured throughout, so the tokenizer
 * constructor's prints and the import's prints both land in printed. The return value, the error
 * context and the captured text stay behind for the test to read, and Messages and Reported search
 * the context's outline.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "physics/kit/KitInputStream.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

// One import of scene bytes into a fresh kit world, with what the reader
// reported and what it printed.
struct HkeImportRun {
    // kit is declared before world so world is built over a live kit. The destructor resets world
    // first, and members then go in reverse order, so kit outlives it.
    std::unique_ptr<KitWorld> kit = std::make_unique<KitWorld>(KitWorldInfo());
    std::unique_ptr<HkeWorld> world = std::make_unique<HkeWorld>(kit.get());
    HkeErrorContext context;
    std::string printed;
    bool result = false;

    explicit HkeImportRun(const std::vector<uint8_t>& bytes)
    {
        KitInputStream stream(bytes.data(), bytes.size());
        testing::internal::CaptureStdout();
        HkeTokenizer tokenizer(stream);
        result = world->Import(tokenizer, context);
        printed = testing::internal::GetCapturedStdout();
    }
    ~HkeImportRun() { world.reset(); }

    const std::vector<std::string>& Messages() const { return context.GetMessages(); }
    bool Reported(const std::string& text) const
    {
        for (const std::string& m : Messages())
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};

inline const char* EncodingName(bool binary)
{
    return binary ? "binary" : "ascii";
}
