#pragma once

#include <string>

class MaterialPass;
class Tokenizer;

// The statements of a pass block, tried in order by ShaderScriptParser::
// ParsePass. A statement whose keyword matches but whose punctuation is
// missing is dropped: the words read so far stay consumed and the last of
// them is offered to the statements after it.
namespace shader_statements {

enum class Result {
    kNoMatch,  // not this statement's keyword
    kDone,     // read (or ignored) completely
    kFailed,   // fails the shader block
    kDropped,  // punctuation missing; try the last word read on the rest
};

// Render states: kNoMatch or kDone (they have no punctuation to miss).
Result ParseRenderState(Tokenizer& tokenizer, MaterialPass& pass, const std::string& word);

// The statements named by one keyword each, which follows them.
using Statement = Result (*)(Tokenizer& tokenizer, MaterialPass& pass);
Result ColorStatement(Tokenizer& tokenizer, MaterialPass& pass);
// Texture stages: operations, coordinates, animation and maps.
Result TexOpStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result TexGenStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result TexEnvStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result TileStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result RotStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result PanStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result MatStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result XformStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result CoordIndexStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result MapStatement(Tokenizer& tokenizer, MaterialPass& pass);
// Programs, effects and the render target.
Result VShaderStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result FShaderStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result FxStatement(Tokenizer& tokenizer, MaterialPass& pass);
Result TargetStatement(Tokenizer& tokenizer, MaterialPass& pass);

// Reads the next token and tells whether it is (or ended with) the
// delimiter.
bool ExpectDelimiter(Tokenizer& tokenizer, char delimiter);
// The next token as a decimal number; fallback at the end of the text, 0 for
// a token that is not a number.
float ReadNumber(Tokenizer& tokenizer, float fallback);

} // namespace shader_statements
