#pragma once

#include <cstdint>

// A player's frame time in the whole milliseconds a move consumes: the
// seconds join the remainder, which gives up its rounded-up milliseconds
// (so the remainder is left at zero or below), and the milliseconds join the
// saved ones. A sum outside 0..255 (which a u8 cannot hold) becomes 30, and
// a NaN frame adds nothing. Returns the new saved ms.
uint8_t AddPlayerFrameTime(float& remainder, uint8_t savedMs, float seconds);
