#pragma once

#include <string>
#include <vector>

// Prints a line of the scene reader on standard output ("%s\n"), or hands
// it to the capture in force.
void HkePrintLine(const char* text);

// While one exists, the scene reader's lines are kept here instead of being
// printed, for a caller that reports them its own way.
class HkeLineCapture {
public:
    HkeLineCapture();
    ~HkeLineCapture();
    HkeLineCapture(const HkeLineCapture&) = delete;
    HkeLineCapture& operator=(const HkeLineCapture&) = delete;

    const std::vector<std::string>& GetLines() const { return lines; }

private:
    friend void HkePrintLine(const char* text);
    HkeLineCapture* outer;
    std::vector<std::string> lines;
};

// What went wrong while a scene file was read: a stack of indented context
// lines (one per element being read) and the messages reported, each listed
// under the context lines that were not listed before, so the messages read
// as an indented outline.
class HkeErrorContext {
public:
    static constexpr int kMaxDepth = 12;

    // Opens a level: "kind : name", or the kind alone without a name or when
    // the two together are longer than 190 characters.
    void Push(const char* kind, const char* name);
    // Closes the innermost level; true when something was reported in it.
    bool Pop();
    void Report(const char* message);

    int GetDepth() const { return depth; }
    const std::vector<std::string>& GetMessages() const { return messages; }

private:
    int depth = -1;
    // Levels past the stack's size are counted but keep no line.
    int overflow = 0;
    bool reported[kMaxDepth] = {};
    std::string lines[kMaxDepth];
    std::vector<std::string> messages;
};
