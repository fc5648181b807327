#pragma once

#include <string>

class RenderState;

// The lines RenderState::Dump logs: one per field that differs from a
// default block, in the block's order.
std::string RenderStateChanges(const RenderState& state);
