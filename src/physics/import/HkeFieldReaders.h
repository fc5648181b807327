#pragma once

#include "math/Vector3.h"

class HkeTokenizer;

// A keyword read with HkeTokenizer::Expect (a mismatch is printed and the
// value read all the same), then the value after it.
Vector3 HkeReadVector(HkeTokenizer& tokenizer, const char* keyword);
float HkeReadFloat(HkeTokenizer& tokenizer, const char* keyword);
bool HkeReadBool(HkeTokenizer& tokenizer, const char* keyword);
