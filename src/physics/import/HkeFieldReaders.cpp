/*
 * Each helper checks its keyword with Expect, then reads one value into a local that starts at
 * zero or false, and returns it as a Vector3, float or bool.
 */
#include "physics/import/HkeFieldReaders.h"

#include "physics/import/HkeTokenizer.h"

Vector3 HkeReadVector(HkeTokenizer& tokenizer, const char* keyword)
{
    float v[3];
    tokenizer.Expect(keyword);
    tokenizer.ReadVector(v);
    return Vector3(v[0], v[1], v[2]);
}

float HkeReadFloat(HkeTokenizer& tokenizer, const char* keyword)
{
    float v = 0.0f;
    tokenizer.Expect(keyword);
    tokenizer.ReadFloat(v);
    return v;
}

bool HkeReadBool(HkeTokenizer& tokenizer, const char* keyword)
{
    bool v = false;
    tokenizer.Expect(keyword);
    tokenizer.ReadBool(v);
    return v;
}
