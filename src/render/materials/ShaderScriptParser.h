#pragma once

#include <cstdint>

class MaterialPass;
class Tokenizer;

// Reads shader scripts into materials of the tokenizer's owning material
// system. A script holds shader blocks:
//
//   shader [ < class > ] name [ copy other ] {
//       pass [ copy previous ] { statements }   (up to four)
//       setflag flag
//   }
//
// Braces must stand apart from the words around them. Messages go to the
// shader log and stop nothing unless a statement fails, which abandons its
// block and the rest of the file.
class ShaderScriptParser {
public:
    // Passes a material holds; a further "pass" block is read and dropped.
    static constexpr int kMaxPasses = 4;
    // Stage slots of a pass.
    static constexpr int kMaxStages = 8;

    // Reads the file through the file system into the tokenizer and parses
    // it. False only when the file cannot be opened.
    static bool LoadFile(Tokenizer& tokenizer, const char* path);
    // Parses every "shader" block of the tokenizer's text; false when one
    // failed (the rest of the text is not read).
    static bool ParseAll(Tokenizer& tokenizer);
    // One block after its "shader" word. False when the text ends inside the
    // block or a pass statement fails.
    static bool ParseShader(Tokenizer& tokenizer);
    // One statement of a pass block whose keyword has just been read; false
    // fails the block.
    static bool ParsePass(Tokenizer& tokenizer, MaterialPass& pass, const char* keyword);

    // Value readers: each reads the next token and gives its number, -1 for
    // an unknown word or the end of the text.
    static int ParseCompareFunc(Tokenizer& tokenizer);
    static int ParseStencilOp(Tokenizer& tokenizer);
    static int ParseCullMode(Tokenizer& tokenizer);
    static int ParseFillMode(Tokenizer& tokenizer);
    static int ParseBlendMode(Tokenizer& tokenizer);
    // Texture-stage vocabularies: operation after "texture" (5-15), argument
    // (1-5), coordinate generator bit, address mode (1-3), filter (1-3).
    static int ParseTexOp(Tokenizer& tokenizer);
    static int ParseTexArg(Tokenizer& tokenizer);
    static int ParseTexGen(Tokenizer& tokenizer);
    static int ParseAddressMode(Tokenizer& tokenizer);
    static int ParseFilter(Tokenizer& tokenizer);
    // The address mode or filter of a word already read; -1 when it is none.
    static int AddressModeOf(const char* word);
    static int FilterOf(const char* word);

    // Hardware class of a block's "< class >" word; 0 when unknown.
    static int ParseHardwareClass(const char* word);
    // A stream-format code from one word: "ntu", "tu2" or element-type
    // characters (at most eight of them).
    static uint32_t ParseStreamDef(const char* word);
    // Vertex element types beyond floats and colour; 0 for anything else.
    static int ParseVertexElementType(const char* word);
    // A decimal integer with an optional sign, clamped to the int range; 0
    // when no digit leads.
    static int ParseInteger(const char* text);

    // The slot of the stage key in the pass, adding it when it is new; -1
    // when all eight slots hold other keys.
    static int FindOrAddStage(MaterialPass& pass, int key);

    // Words of stage operations 1-14 and arguments 1-4 for listings; "*"
    // for any other value.
    static const char* TexOpName(int op);
    static const char* TexArgName(int arg);
};
