#pragma once

#include <cstdint>

#include "core/String.h"

// The password answer that client and server share: each password character
// is a 6-bit symbol of a 64-character alphabet, combined by exclusive or with
// a keystream derived from the challenge text alone. The combination is its
// own inverse, so the server decodes an answer with the same call.

// Longest password a server accepts: an answer of more characters is
// refused by the handshake, so a longer password could never be matched.
constexpr int kMaxPasswordLength = 253;

// One symbol (0..63) per character of the text; false at the first character
// outside the alphabet. `symbols` holds at least the text's length.
bool PasswordToSymbols(const String& text, uint8_t* symbols);
// Characters of the alphabet for `count` symbols into `output`; false (output
// unchanged) when a value is above 63.
bool SymbolsToText(const uint8_t* symbols, String& output, int count);
// The answer to (or the password behind) `text` for this challenge; false
// (output unchanged) when the text holds a character outside the alphabet.
bool MakePasswordAnswer(String text, String challenge, String& output);

// Whether the scripts come from the scripts pack alone: false when the loose
// scripts directory exists beside the pack or the pack cannot be opened;
// otherwise the pack's cksum goes to `checksum`. `dataRoot` is the data
// directory ("../Data" for the server).
bool CheckScriptsSecure(uint32_t& checksum, const char* dataRoot = "../Data");
