#pragma once

// Names of the numbered render states, as shader scripts and the state dump
// write them; any number outside a table names "ERR".
const char* CompareFunctionName(int value);
const char* BlendModeName(int value);
const char* StencilOpName(int value);
const char* FillModeName(int value);
const char* CullModeName(int value);
