/*
 * Turns shader text into tokens one call at a time: Next skips blanks and comments, keeps the line
 * count, and passes words, numbers and color material arguments to their own scan methods. What a
 * word means depends on the current context, so one spelling can give different tokens; the word
 * tables name the context to enter after a word, and a closing brace leaves the texture
 * environment and fog contexts. The methods share the read position, line and context, so scanning
 * only moves forward and each call builds on the ones before. An unclosed block comment or an
 * unterminated message directive stops the scanner, and from then on it returns end tokens.
 */
#include "External/shaderlang/ShaderScanner.h"

#include "External/shaderlang/ShaderErrors.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace ShaderLang
{
namespace
{
// Contexts count up from 0, so -1 cannot be mistaken for a context to enter.
constexpr int kStay = -1;

// One keyword of a context. The word must be in lower case, because both the table lookup and
// MatchesWordAt compare it with lower-cased text.
struct WordRule
{
    const char* word;
    int kind;
    // Copied to ShaderToken::value; its meaning depends on the kind, and plain keywords leave it
    // 0.
    int value;
    int next; // context entered when the word is read, or kStay
};

// Words of the main context (also part of the texgen and channel contexts).
const WordRule kMainWords[] = {
    {"shader", kTokenShader, 0, kStay},
    {"properties", kTokenProperties, 0, kStay},
    {"range", kTokenRange, 0, kStay},
    {"color", kTokenColor, 0, kStay},
    {"category", kTokenCategory, 0, kStay},
    {"subshader", kTokenSubShader, 0, kStay},
    {"pass", kTokenPass, 0, kStay},
    {"usepass", kTokenUsePass, 0, kStay},
    {"grabpass", kTokenGrabPass, 0, kStay},
    {"fallback", kTokenFallback, 0, kStay},
    {"dependency", kTokenDependency, 0, kStay},
    {"tags", kTokenTags, 0, kStay},
    {"name", kTokenName, 0, kStay},
    {"lod", kTokenLOD, 0, kStay},
    {"program", kTokenProgram, 0, kStay},
    {"subprogram", kTokenSubProgram, 0, kStay},

    {"ztest", kTokenZTest, 0, kContextCompare},
    {"zwrite", kTokenZWrite, 0, kStay},
    {"alphatest", kTokenAlphaTest, 0, kContextCompare},
    {"alphatomask", kTokenAlphaToMask, 0, kStay},
    {"cull", kTokenCull, 0, kStay},
    {"blend", kTokenBlend, 0, kStay},
    {"blendop", kTokenBlendOp, 0, kStay},
    {"colormask", kTokenColorMask, 0, kContextMask},
    {"offset", kTokenOffset, 0, kStay},
    {"lighting", kTokenLighting, 0, kStay},
    {"separatespecular", kTokenSeparateSpecular, 0, kStay},
    {"material", kTokenMaterial, 0, kStay},
    {"ambient", kTokenAmbient, 0, kStay},
    {"diffuse", kTokenDiffuse, 0, kStay},
    {"specular", kTokenSpecular, 0, kStay},
    {"emission", kTokenEmission, 0, kStay},
    {"shininess", kTokenShininess, 0, kStay},
    {"colormaterial", kTokenColorMaterial, 0, kContextColorMaterial},
    {"fog", kTokenFog, 0, kContextFog},
    {"bindchannels", kTokenBindChannels, 0, kStay},
    {"bind", kTokenBind, 0, kContextChannel},
    {"settexture", kTokenSetTexture, 0, kContextTexEnv},

    {"on", kTokenOn, 1, kStay},
    {"true", kTokenOn, 1, kStay},
    {"off", kTokenOff, 0, kStay},
    {"false", kTokenOff, 0, kStay},
    {"front", kTokenCullMode, 1, kStay},
    {"back", kTokenCullMode, 2, kStay},

    {"zero", kTokenBlendFactor, 0, kStay},
    {"one", kTokenBlendFactor, 1, kStay},
    {"dstcolor", kTokenBlendFactor, 2, kStay},
    {"srccolor", kTokenBlendFactor, 3, kStay},
    {"oneminusdstcolor", kTokenBlendFactor, 4, kStay},
    {"srcalpha", kTokenBlendFactor, 5, kStay},
    {"oneminussrccolor", kTokenBlendFactor, 6, kStay},
    {"dstalpha", kTokenBlendFactor, 7, kStay},
    {"oneminusdstalpha", kTokenBlendFactor, 8, kStay},
    {"srcalphasaturate", kTokenBlendFactor, 9, kStay},
    {"oneminussrcalpha", kTokenBlendFactor, 10, kStay},
    // The constant-colour factors are taken as plain One and Zero.
    {"constantcolor", kTokenBlendFactor, 1, kStay},
    {"oneminusconstantcolor", kTokenBlendFactor, 0, kStay},
    {"constantalpha", kTokenBlendFactor, 1, kStay},
    {"oneminusconstantalpha", kTokenBlendFactor, 0, kStay},

    {"add", kTokenBlendOperation, 0, kStay},
    {"sub", kTokenBlendOperation, 1, kStay},
    {"revsub", kTokenBlendOperation, 2, kStay},
    {"min", kTokenBlendOperation, 3, kStay},
    {"max", kTokenBlendOperation, 4, kStay},
};

// These lead into the texture environment context, which lasts until a closing brace, so a word
// such as "pass" reads as an identifier up to there. "2d" and "3d" begin with a digit and are
// therefore looked up by ScanDigitsOrSign, not by ScanWord.
const WordRule kDimensionWords[] = {
    {"2d", kTokenTextureDimension, 2, kContextTexEnv},
    {"rect", kTokenTextureDimension, 2, kContextTexEnv},
    {"3d", kTokenTextureDimension, 3, kContextTexEnv},
    {"cube", kTokenTextureDimension, 4, kContextTexEnv},
    {"any", kTokenTextureDimension, 5, kContextTexEnv},
};

// Added to both the main and the texture environment tables, so these words are still keywords
// after a dimension word has switched the context.
const WordRule kProgramWords[] = {
    {"float", kTokenFloat, 0, kStay},
    {"vector", kTokenVector, 0, kStay},
    {"matrix", kTokenMatrix, 0, kStay},
    {"keywords", kTokenKeywords, 0, kStay},
    {"constbuffer", kTokenConstBuffer, 0, kStay},
    {"bindcb", kTokenBindCB, 0, kStay},
};

// Each word returns to the main context, so the compare context ends with the first of them.
// "true" shares value 4 with "lequal", while "off" and "false" give a kTokenOff instead of a
// function.
const WordRule kCompareWords[] = {
    {"never", kTokenCompareFunction, 1, kContextMain},
    {"less", kTokenCompareFunction, 2, kContextMain},
    {"equal", kTokenCompareFunction, 3, kContextMain},
    {"lequal", kTokenCompareFunction, 4, kContextMain},
    {"greater", kTokenCompareFunction, 5, kContextMain},
    {"notequal", kTokenCompareFunction, 6, kContextMain},
    {"gequal", kTokenCompareFunction, 7, kContextMain},
    {"always", kTokenCompareFunction, 8, kContextMain},
    {"true", kTokenCompareFunction, 4, kContextMain},
    {"off", kTokenOff, 0, kContextMain},
    {"false", kTokenOff, 0, kContextMain},
};

// The mask word itself is scanned by its own rule.
const WordRule kMaskWords[] = {
    {"off", kTokenOff, 0, kContextMain},
    {"false", kTokenOff, 0, kContextMain},
};

// Some words differ here from the main context: "one" and "constantcolor" are not blend factors,
// and "bind" does not enter the channel context. The combine sources must stay within 0 to 3,
// because ScanWord adds 4 for the alpha form.
const WordRule kTexEnvWords[] = {
    {"settexture", kTokenSetTexture, 0, kContextTexEnv},
    {"constantcolor", kTokenConstantColor, 0, kStay},
    {"combine", kTokenCombine, 0, kStay},
    {"matrix", kTokenMatrix, 0, kStay},
    {"one", kTokenTexOne, 0, kStay},
    {"double", kTokenDouble, 0, kStay},
    {"quad", kTokenQuad, 0, kStay},
    {"lerp", kTokenLerp, 0, kStay},
    {"dot3", kTokenDot3, 0, kStay},
    {"dot3rgba", kTokenDot3RGBA, 0, kStay},
    {"texgen", kTokenTexGen, 0, kContextTexGen},
    {"lightmapmode", kTokenLightmapMode, 0, kStay},
    {"previous", kTokenCombineSource, 0, kStay},
    {"texture", kTokenCombineSource, 1, kStay},
    {"constant", kTokenCombineSource, 2, kStay},
    {"primary", kTokenCombineSource, 3, kStay},
    {"bind", kTokenBind, 0, kStay},
};

// The fog table is not built on the main words, so "color" and "range" are listed again. "off" is
// a fog mode here, not a kTokenOff. No entry changes the context; the closing brace does that in
// Single.
const WordRule kFogWords[] = {
    {"color", kTokenColor, 0, kStay},
    {"mode", kTokenMode, 0, kStay},
    {"density", kTokenDensity, 0, kStay},
    {"range", kTokenRange, 0, kStay},
    {"global", kTokenFogMode, -1, kStay},
    {"off", kTokenFogMode, 0, kStay},
    {"linear", kTokenFogMode, 1, kStay},
    {"exp", kTokenFogMode, 2, kStay},
    {"exp2", kTokenFogMode, 3, kStay},
};

// ScanColorMaterial tries these in order at each position. Neither word is the beginning of the
// other, so the order does not affect the result; a new word that breaks this would need the
// longer one first.
const WordRule kColorMaterialWords[] = {
    {"emission", kTokenColorMaterialMode, 1, kContextMain},
    {"ambientanddiffuse", kTokenColorMaterialMode, 2, kContextMain},
};

// These return to the texture environment and not to the main context, because "texgen" is a
// keyword only inside a texture environment.
const WordRule kTexGenWords[] = {
    {"spheremap", kTokenTexGenMode, 1, kContextTexEnv},
    {"objectlinear", kTokenTexGenMode, 2, kContextTexEnv},
    {"eyelinear", kTokenTexGenMode, 3, kContextTexEnv},
    {"cubereflect", kTokenTexGenMode, 4, kContextTexEnv},
    {"cubenormal", kTokenTexGenMode, 5, kContextTexEnv},
};

// The values line up with the target numbers in ValidateChannelBinding, so the two must change
// together. Plain "texcoord" is 4 and texcoordN is 5 + N; attrN is 13 + N, so "attr3" gives 16.
const WordRule kChannelWords[] = {
    {"vertex", kTokenTargetChannel, 1, kContextMain},
    {"color", kTokenTargetChannel, 2, kContextMain},
    {"color0", kTokenTargetChannel, 2, kContextMain},
    {"normal", kTokenTargetChannel, 3, kContextMain},
    {"texcoord", kTokenTargetChannel, 4, kContextMain},
    {"texcoord0", kTokenTargetChannel, 5, kContextMain},
    {"texcoord1", kTokenTargetChannel, 6, kContextMain},
    {"texcoord2", kTokenTargetChannel, 7, kContextMain},
    {"texcoord3", kTokenTargetChannel, 8, kContextMain},
    {"texcoord4", kTokenTargetChannel, 9, kContextMain},
    {"texcoord5", kTokenTargetChannel, 10, kContextMain},
    {"texcoord6", kTokenTargetChannel, 11, kContextMain},
    {"texcoord7", kTokenTargetChannel, 12, kContextMain},
    {"attr0", kTokenTargetChannel, 13, kContextMain},
    {"attr1", kTokenTargetChannel, 14, kContextMain},
    {"attr2", kTokenTargetChannel, 15, kContextMain},
    {"attr3", kTokenTargetChannel, 16, kContextMain},
    {"attr4", kTokenTargetChannel, 17, kContextMain},
    {"attr5", kTokenTargetChannel, 18, kContextMain},
    {"attr6", kTokenTargetChannel, 19, kContextMain},
    {"attr7", kTokenTargetChannel, 20, kContextMain},
    {"attr8", kTokenTargetChannel, 21, kContextMain},
    {"attr9", kTokenTargetChannel, 22, kContextMain},
    {"attr10", kTokenTargetChannel, 23, kContextMain},
    {"attr11", kTokenTargetChannel, 24, kContextMain},
    {"attr12", kTokenTargetChannel, 25, kContextMain},
    {"attr13", kTokenTargetChannel, 26, kContextMain},
    {"attr14", kTokenTargetChannel, 27, kContextMain},
    {"attr15", kTokenTargetChannel, 28, kContextMain},
};

// No keyword is longer than this; a longer word is an identifier without a lookup.
constexpr size_t kMaxWordLength = 24;

using WordTable = std::unordered_map<std::string_view, WordRule>;

// One lookup table for each context. The keys are views of the string literals in the rule arrays,
// so they stay valid for the life of the program.
struct WordTables
{
    WordTable byContext[kContextCount];

    // Assigns over an existing entry, so the list added last decides. With a plain insert, "color"
    // in the channel table would remain the main color keyword.
    template <size_t N>
    static void Add(WordTable& table, const WordRule (&rules)[N])
    {
        for (const WordRule& rule : rules)
            table.insert_or_assign(std::string_view(rule.word), rule);
    }

    WordTables()
    {
        // Filled first, because the texgen and channel tables below start as copies of it and
        // would miss words added later.
        WordTable& main = byContext[kContextMain];
        Add(main, kMainWords);
        Add(main, kDimensionWords);
        Add(main, kProgramWords);

        Add(byContext[kContextCompare], kCompareWords);
        Add(byContext[kContextMask], kMaskWords);

        // Starts empty instead of copying the main table, so main words that are not in these
        // three lists are plain identifiers inside a texture block.
        WordTable& texEnv = byContext[kContextTexEnv];
        Add(texEnv, kTexEnvWords);
        Add(texEnv, kDimensionWords);
        Add(texEnv, kProgramWords);

        Add(byContext[kContextFog], kFogWords);
        Add(byContext[kContextColorMaterial], kColorMaterialWords);

        // Context words come last so that they win over a main word of the same spelling.
        byContext[kContextTexGen] = main;
        Add(byContext[kContextTexGen], kTexGenWords);
        byContext[kContextChannel] = main;
        Add(byContext[kContextChannel], kChannelWords);
    }
};

// The tables are built on the first call and shared read-only by the scanners after that.
const WordTables& GetWordTables()
{
    static const WordTables tables;
    return tables;
}

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// '#' counts as a letter so that "#line" reaches ScanWord as a single word. The same rule makes
// "a#b" one identifier.
inline bool IsWordStart(char c) { return IsLetter(c) || c == '_' || c == '#'; }
inline bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Returns the bit of one mask character, or -1 for a character that cannot be in a mask. '0' is
// valid but adds no bit, so callers must test for a negative result and not for zero.
inline int MaskBit(char c)
{
    switch (c)
    {
    case 'a': case 'A': return 1;
    case 'b': case 'B': return 2;
    case 'g': case 'G': return 4;
    case 'r': case 'R': return 8;
    case '0': return 0;
    default: return -1;
    }
}

// Case-insensitive match of a lower-case word at the position.
bool MatchesWordAt(const char* text, size_t available, const char* lowerWord)
{
    const size_t length = std::strlen(lowerWord);
    // Checked first so that the comparison does not read beyond the characters the caller has
    // left.
    if (available < length)
        return false;
    // Compares just the length of the word; what follows it in the text is not looked at, so
    // "alphabet" matches "alpha".
    for (size_t i = 0; i < length; ++i)
        if (ToLower(text[i]) != lowerWord[i])
            return false;
    return true;
}
} // namespace

ShaderScanner::ShaderScanner(const char* text, size_t length, ShaderErrors& errors)
    : m_End(length), m_Errors(errors)
{
    // The two zero bytes let the scan methods look one character ahead and run through words
    // without a bounds check: zero is neither a word character, a quote nor a line break.
    m_Buffer.resize(length + 2, '\0');
    // An empty text may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length != 0)
        std::memcpy(m_Buffer.data(), text, length);
}

// Stops at INT_MAX, since signed overflow is undefined and a #line directive can set the line that
// high.
void ShaderScanner::AdvanceLine()
{
    if (m_Line < INT_MAX)
        ++m_Line;
}

// Counts the breaks in a range that was consumed in one step, with end exclusive. A pair of
// different break characters is one break, two equal ones are two: CR LF CR LF advances two lines,
// and so does LF LF.
void ShaderScanner::CountLineBreaks(size_t begin, size_t end)
{
    const char* text = m_Buffer.data();
    for (size_t i = begin; i < end; ++i)
    {
        const char c = text[i];
        if (!IsLineBreak(c))
            continue;
        const char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < end && text[i + 1] == pair)
            ++i;
        AdvanceLine();
    }
}

// Uses the line reached so far, so an unclosed block comment is reported at the end of the text
// and not where it opened.
void ShaderScanner::ReportError(const char* message)
{
    m_Errors.AddShaderError(std::string("Parse error: ") + message, m_Line, false, false);
}

ShaderToken ShaderScanner::Single(char c)
{
    ShaderToken token;
    // Going through unsigned char keeps bytes above 127 in 128 to 255. A signed char would turn
    // them negative, outside the range reserved for single characters.
    token.kind = static_cast<unsigned char>(c);
    ++m_Pos;
    // No brace depth is kept: the first '}' read in either context ends it. The other contexts are
    // left by their own words.
    if (c == '}' && (m_Context == kContextTexEnv || m_Context == kContextFog))
        m_Context = kContextMain;
    return token;
}

// Loops until something yields a token; skipped text continues the loop. The line is advanced as
// text is consumed, so after a call GetLine gives the line where the token ended.
ShaderToken ShaderScanner::Next()
{
    const char* text = m_Buffer.data();
    for (;;)
    {
        // Pinning the position at the end makes further calls return the end token again, also
        // when an error stopped the scanner in the middle of the text.
        if (m_Stopped || m_Pos >= m_End)
        {
            m_Pos = m_End;
            return ShaderToken();
        }
        // Must come before the character switch, because this context skips blanks, comments and
        // quotes alike while it looks for its words.
        if (m_Context == kContextColorMaterial)
            return ScanColorMaterial();

        const char c = text[m_Pos];
        switch (c)
        {
        case ' ':
        case '\t':
            ++m_Pos;
            continue;
        case '\r':
        case '\n':
            ++m_Pos;
            // Takes the second half of a CR LF or LF CR pair, so that the pair counts as one line.
            if (m_Pos < m_End && text[m_Pos] == (c == '\r' ? '\n' : '\r'))
                ++m_Pos;
            AdvanceLine();
            continue;
        case '/':
            if (text[m_Pos + 1] == '/')
            {
                // Stops in front of the line break, which the next turn of the loop then counts.
                while (m_Pos < m_End && !IsLineBreak(text[m_Pos]))
                    ++m_Pos;
                continue;
            }
            if (text[m_Pos + 1] == '*')
            {
                // On failure the error is already reported and the scanner stopped, so the end
                // token is final.
                if (!SkipBlockComment())
                    return ShaderToken();
                continue;
            }
            return Single(c);
        case '"':
        {
            // A string runs to the next quote, across line breaks if need be, and there are no
            // escape sequences. Without a closing quote the opening one becomes a token of its own
            // and scanning goes on right behind it.
            const void* close = std::memchr(text + m_Pos + 1, '"', m_End - m_Pos - 1);
            if (close == nullptr)
                return Single(c);
            const size_t closeAt = static_cast<const char*>(close) - text;
            // The memchr call jumped over the content, so its line breaks have to be counted
            // separately.
            CountLineBreaks(m_Pos + 1, closeAt);
            ShaderToken token;
            token.kind = kTokenString;
            token.text = std::string_view(text + m_Pos + 1, closeAt - m_Pos - 1);
            m_Pos = closeAt + 1;
            return token;
        }
        case '[':
        {
            // The brackets must enclose the word directly: "[_Color]" gives the property name
            // "_Color", while "[ _Color ]" and "[0]" give a plain '[' and leave the rest for later
            // calls.
            size_t at = m_Pos + 1;
            if (!IsWordStart(text[at]))
                return Single(c);
            while (IsWordChar(text[at]))
                ++at;
            if (text[at] != ']')
                return Single(c);
            ShaderToken token;
            token.kind = kTokenPropertyName;
            token.text = std::string_view(text + m_Pos + 1, at - m_Pos - 1);
            m_Pos = at + 1;
            return token;
        }
        default:
            break;
        }

        if (IsWordStart(c))
        {
            ShaderToken token = ScanWord();
            // ScanWord returns an empty token after a directive. That is the real end only if the
            // scanner stopped or no text is left; otherwise the next token follows.
            if (token.kind == kTokenEnd && !m_Stopped && m_Pos < m_End)
                continue; // a directive consumed its text
            return token;
        }
        if (IsDigit(c) || c == '-' || c == '.')
            return ScanDigitsOrSign();
        return Single(c);
    }
}

// Takes the longest run of word characters and tries it as a mask word, a directive and a keyword,
// in that order; what remains is an identifier.
ShaderToken ShaderScanner::ScanWord()
{
    const char* text = m_Buffer.data();
    const size_t begin = m_Pos;
    size_t end = begin + 1;
    while (IsWordChar(text[end])) // the zero bytes after the text end the run
        ++end;
    const size_t length = end - begin;

    if (m_Context == kContextMask)
    {
        // The whole word must consist of mask characters. "RGB" gives 8 | 4 | 2 = 14 and "RGBA"
        // gives 15, while "Off" fails at its first letter and goes on to the table lookup.
        size_t maskEnd = begin;
        int mask = 0;
        while (maskEnd < end && MaskBit(text[maskEnd]) >= 0)
            mask |= MaskBit(text[maskEnd++]);
        if (maskEnd == end)
        {
            m_Pos = end;
            m_Context = kContextMain;
            ShaderToken token;
            token.kind = kTokenMaskWord;
            token.value = mask;
            return token;
        }
    }

    if (length <= kMaxWordLength)
    {
        // Lower-cased into a local buffer to save an allocation. The view of it serves only the
        // comparisons and the lookup; identifier text must point into m_Buffer instead, as it
        // outlives this call.
        char lower[kMaxWordLength] = {};
        for (size_t i = 0; i < length; ++i)
            lower[i] = ToLower(text[begin + i]);
        const std::string_view word(lower, length);

        if (lower[0] == '#')
        {
            if (word == "#line")
            {
                // The position must move past the word first, since the directive reads its
                // argument from m_Pos.
                m_Pos = end;
                RunLineDirective();
                return ShaderToken();
            }
            if (word == "#warning" || word == "#error")
            {
                m_Pos = end;
                RunMessageDirective(word == "#warning");
                return ShaderToken();
            }
        }

        const WordTable& table = GetWordTables().byContext[m_Context];
        WordTable::const_iterator found = table.find(word);
        if (found != table.end())
        {
            const WordRule& rule = found->second;
            ShaderToken token;
            token.kind = rule.kind;
            token.value = rule.value;
            m_Pos = end;
            // "Previous Alpha" and its kind are one token when exactly one space separates
            // the words.
            if (rule.kind == kTokenCombineSource && m_End - end >= 6 && text[end] == ' ' &&
                MatchesWordAt(text + end + 1, m_End - end - 1, "alpha"))
            {
                // Moves the sources 0 to 3 up to 4 to 7, so "texture alpha" gives 1 + 4 = 5. The
                // six characters skipped next are the space and the five letters.
                token.value += 4;
                m_Pos = end + 6;
            }
            // The switch takes effect from the next token on; this word was still looked up in the
            // old context.
            if (rule.next != kStay)
                m_Context = static_cast<ShaderScannerContext>(rule.next);
            return token;
        }
    }

    // Identifiers keep the spelling of the text and leave the context as it is.
    ShaderToken token;
    token.kind = kTokenIdentifier;
    token.text = std::string_view(text + begin, length);
    m_Pos = end;
    return token;
}

// Returns how many characters from the position form a number, or 0 if none do. "-1.5" gives 4,
// "3." gives 2 and "-.5" gives 3; a lone "-" or "." gives 0. There is no exponent form: "1e5" is
// the number 1 followed by the word "e5".
size_t ShaderScanner::NumberLength(size_t at) const
{
    const char* text = m_Buffer.data();
    const size_t begin = at;
    if (text[at] == '-')
        ++at;
    size_t digits = 0;
    while (at < m_End && IsDigit(text[at]))
        ++at, ++digits;
    if (digits > 0)
    {
        if (at < m_End && text[at] == '.')
        {
            ++at;
            while (at < m_End && IsDigit(text[at]))
                ++at;
        }
        return at - begin;
    }
    // Without leading digits the point needs a digit after it, otherwise a single '.' would count
    // as a number.
    if (at < m_End && text[at] == '.' && at + 1 < m_End && IsDigit(text[at + 1]))
    {
        ++at;
        while (at < m_End && IsDigit(text[at]))
            ++at;
        return at - begin;
    }
    return 0;
}

// Converts a range measured by NumberLength. Working digit by digit keeps the result independent
// of the C locale, whose decimal separator need not be a point.
float ShaderScanner::ConvertNumber(size_t begin, size_t end) const
{
    const char* text = m_Buffer.data();
    size_t at = begin;
    const bool negative = text[at] == '-';
    if (negative)
        ++at;
    // "2.25" builds up as 2 + 2 * 0.1 + 5 * 0.01. A very long run of digits can take the double to
    // infinity, which the range tests below still handle.
    double sum = 0.0;
    while (at < end && IsDigit(text[at]))
        sum = sum * 10.0 + (text[at++] - '0');
    if (at < end && text[at] == '.')
    {
        ++at;
        double factor = 0.1;
        while (at < end && IsDigit(text[at]))
        {
            sum += (text[at++] - '0') * factor;
            factor *= 0.1;
        }
    }
    if (negative)
        sum = -sum;
    // Out of float range is undefined as a conversion; such numbers read as infinities.
    if (sum > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (sum < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(sum);
}

// Tries a dimension word, then a mask that begins with '0', then a number, and falls back to the
// single character.
ShaderToken ShaderScanner::ScanDigitsOrSign()
{
    const char* text = m_Buffer.data();
    const char c = text[m_Pos];

    // "2D" and "3D" are dimension words where those words exist.
    if ((c == '2' || c == '3') && ToLower(text[m_Pos + 1]) == 'd' && m_Pos + 1 < m_End)
    {
        // Looked up before the number rule, which would split "2D" into the number 2 and the
        // identifier "D". Contexts without dimension words, such as fog, find nothing here and do
        // read the number.
        const char word[3] = {c, 'd', '\0'};
        const WordTable& table = GetWordTables().byContext[m_Context];
        WordTable::const_iterator found = table.find(std::string_view(word, 2));
        if (found != table.end())
        {
            ShaderToken token;
            token.kind = found->second.kind;
            token.value = found->second.value;
            m_Pos += 2;
            if (found->second.next != kStay)
                m_Context = static_cast<ShaderScannerContext>(found->second.next);
            return token;
        }
    }

    const size_t numberLength = NumberLength(m_Pos);

    if (m_Context == kContextMask && c == '0')
    {
        // A mask that begins with '0' arrives here because '0' is a digit. "0" measures 1 against
        // 1 and becomes mask 0; "0RG" measures 3 against 1 and gives 12; "0.5" measures 1 against
        // 3 and stays a number.
        size_t maskEnd = m_Pos;
        int mask = 0;
        while (maskEnd < m_End && MaskBit(text[maskEnd]) >= 0)
            mask |= MaskBit(text[maskEnd++]);
        // A tie goes to the mask word, which stands before the number rule.
        if (maskEnd - m_Pos >= numberLength)
        {
            m_Pos = maskEnd;
            m_Context = kContextMain;
            ShaderToken token;
            token.kind = kTokenMaskWord;
            token.value = mask;
            return token;
        }
    }

    // Reached for a '-' or '.' that starts no number; a digit has a length of at least 1.
    if (numberLength == 0)
        return Single(c);
    ShaderToken token;
    token.kind = kTokenNumber;
    token.number = ConvertNumber(m_Pos, m_Pos + numberLength);
    m_Pos += numberLength;
    return token;
}

// Searches for its words instead of splitting the text into tokens, so a match may also lie inside
// a longer word, a comment or a string.
ShaderToken ShaderScanner::ScanColorMaterial()
{
    // Only the two words count here; everything else, line breaks included, is skipped
    // without counting lines.
    const char* text = m_Buffer.data();
    while (m_Pos < m_End)
    {
        for (const WordRule& rule : kColorMaterialWords)
        {
            if (MatchesWordAt(text + m_Pos, m_End - m_Pos, rule.word))
            {
                m_Pos += std::strlen(rule.word);
                m_Context = static_cast<ShaderScannerContext>(rule.next);
                ShaderToken token;
                token.kind = rule.kind;
                token.value = rule.value;
                return token;
            }
        }
        // No word starts here, so the search moves on by one character.
        ++m_Pos;
    }
    // Neither word occurs in the rest of the text; all of it has been consumed, and the next call
    // also finds the end.
    return ShaderToken();
}

bool ShaderScanner::SkipBlockComment()
{
    const char* text = m_Buffer.data();
    int depth = 1;
    m_Pos += 2;
    while (m_Pos < m_End)
    {
        const char c = text[m_Pos];
        if (c == '/' && text[m_Pos + 1] == '*' && m_Pos + 1 < m_End)
        {
            ++depth;
            m_Pos += 2;
        }
        else if (c == '*' && text[m_Pos + 1] == '/' && m_Pos + 1 < m_End)
        {
            m_Pos += 2;
            if (--depth == 0)
                return true;
        }
        else if (IsLineBreak(c))
        {
            ++m_Pos;
            if (m_Pos < m_End && text[m_Pos] == (c == '\r' ? '\n' : '\r'))
                ++m_Pos;
            AdvanceLine();
        }
        else
            ++m_Pos;
    }
    ReportError("Block comment not closed (EOF in comment)");
    m_Stopped = true;
    return false;
}

void ShaderScanner::RunLineDirective()
{
    const char* text = m_Buffer.data();
    constexpr int kMaxDigits = 255;
    int digits = 0;
    long long line = 0;
    while (m_Pos < m_End)
    {
        const char c = text[m_Pos++];
        if (IsBlank(c))
            continue;
        if (!IsDigit(c))
            break; // the ending character is consumed
        // Digits past the limit are still consumed but no longer change the value.
        if (digits < kMaxDigits)
        {
            ++digits;
            // Saturate: up to 255 digits do not fit any integer.
            line = line * 10 + (c - '0');
            if (line > INT_MAX)
                line = INT_MAX;
        }
    }
    m_Line = static_cast<int>(line);
}

// Reports the rest of the line, without leading blanks, as a warning or an error. Scanning goes on
// after either one.
void ShaderScanner::RunMessageDirective(bool warning)
{
    const char* text = m_Buffer.data();
    while (m_Pos < m_End && IsBlank(text[m_Pos]))
        ++m_Pos;
    const size_t begin = m_Pos;
    while (m_Pos < m_End && !IsLineBreak(text[m_Pos]))
        ++m_Pos;
    // An empty message, or one that runs to the end of the text without a line break, counts as
    // unterminated and stops the scanner.
    if (m_Pos == begin || m_Pos >= m_End)
    {
        ReportError(warning ? "#warning not terminated" : "#error not terminated");
        m_Stopped = true;
        return;
    }
    m_Errors.AddShaderError(std::string(text + begin, m_Pos - begin), m_Line, warning, false);
    ++m_Pos; // the line break ends the message and does not count as one
}
} // namespace ShaderLang
