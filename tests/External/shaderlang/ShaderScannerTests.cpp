/*
 * Feeds short shader texts to ShaderScanner and compares the results with expected lists of
 * strings. Scan pulls tokens with Next until kTokenEnd, Describe gives each a compact spelling,
 * and ScannerMessages does the same for diagnostics, so a failed expectation prints readable text.
 * The scanner keeps state between tokens: the same word can come out as a keyword or an identifier
 * depending on what preceded it, so each text gets a scanner of its own. Line numbers are asked of
 * the scanner after each token, not taken from the token.
 */
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace ShaderLang;

namespace
{
// One token as the tests spell it: "id:e5", "num:-0.5", "str:a", "prop:x", "'{'", or
// "kw<kind>" with "=value" for value words; "@line" is appended when asked for.
std::string Describe(const ShaderToken& token)
{
    // These kinds carry text or a number and return here, before the character test below can look
    // at them.
    switch (token.kind)
    {
    case kTokenIdentifier: return "id:" + std::string(token.text);
    case kTokenString: return "str:" + std::string(token.text);
    case kTokenPropertyName: return "prop:" + std::string(token.text);
    case kTokenNumber:
    {
        // %g keeps six significant digits and drops trailing zeros, so "1." is spelled "num:1" and
        // "-.5" becomes "num:-0.5". The longest such output stays well below 32 characters.
        char text[32];
        std::snprintf(text, sizeof(text), "num:%g", token.number);
        return text;
    }
    default: break;
    }
    // A kind below 256 is the character code itself: '{' arrives as 123 and is spelled with quotes
    // around it.
    if (token.kind < 256)
        return std::string("'") + static_cast<char>(token.kind) + "'";
    // Only the kinds listed here show their value. A value word missing from the list would be
    // spelled without "=value" and could not match an expectation built with the two-argument Kw.
    switch (token.kind)
    {
    case kTokenOn:
    case kTokenOff:
    case kTokenCullMode:
    case kTokenBlendFactor:
    case kTokenBlendOperation:
    case kTokenTextureDimension:
    case kTokenCompareFunction:
    case kTokenMaskWord:
    case kTokenFogMode:
    case kTokenColorMaterialMode:
    case kTokenCombineSource:
    case kTokenTexGenMode:
    case kTokenTargetChannel:
        return "kw" + std::to_string(token.kind) + "=" + std::to_string(token.value);
    default:
        return "kw" + std::to_string(token.kind);
    }
}

// Both overloads must spell keywords exactly as Describe does. Kw(kTokenOff) and Kw(kTokenOff, 0)
// are different strings, and only the second matches, because Describe prints the value of
// kTokenOff even when it is zero.
std::string Kw(int kind) { return "kw" + std::to_string(kind); }
std::string Kw(int kind, int value) { return "kw" + std::to_string(kind) + "=" + std::to_string(value); }

// The caller owns the errors, so diagnostics can still be inspected after the scanner is gone. The
// text is passed with its size, which lets a test put a zero byte in the middle.
std::vector<std::string> Scan(const std::string& text, ShaderErrors& errors, bool withLines = false)
{
    ShaderScanner scanner(text.data(), text.size(), errors);
    std::vector<std::string> tokens;
    // The bound keeps a scanner that never reaches kTokenEnd from hanging the run; the overlong
    // list then fails the comparison instead.
    for (int guard = 0; guard < 1000; ++guard)
    {
        const ShaderToken token = scanner.Next();
        if (token.kind == kTokenEnd)
            break;
        std::string described = Describe(token);
        if (withLines)
            described += "@" + std::to_string(scanner.GetLine());
        tokens.push_back(described);
    }
    return tokens;
}

// For cases that look at tokens alone: the diagnostics are collected and dropped.
std::vector<std::string> Scan(const std::string& text, bool withLines = false)
{
    ShaderErrors errors;
    return Scan(text, errors, withLines);
}

// Yields one string per diagnostic in stored order, for example "1 error stop" or "1 warning
// careful now".
std::vector<std::string> ScannerMessages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderError& error : errors.GetErrors())
        messages.push_back(std::to_string(error.line) + (error.warning ? " warning " : " error ") + error.message);
    return messages;
}

using Tokens = std::vector<std::string>;

// The text is a std::string so that a row can hold a zero byte. With withLines set, each expected
// token needs its "@line" suffix; without it, none may have one.
struct ScanCase
{
    const char* name;
    std::string text;
    Tokens expected;
    bool withLines;
};
} // namespace

TEST(ShaderScanner, TokensAndLines)
{
    const ScanCase cases[] = {
        // CR LF and LF CR are one line break each, CR CR two.
        {"line breaks", "a\r\nb\n\rc\r\rd\ne", {"id:a@1", "id:b@2", "id:c@3", "id:d@5", "id:e@6"}, true},
        {"breaks inside strings count", "\"x\r\ny\" z", {"str:x\r\ny@2", "id:z@2"}, true},
        {"nested block comment ends at the outer close", "/* a /* b */ c */ x", {"id:x"}, false},
        {"block comment lines count", "/*\n\r\n*/x", {"id:x@3"}, true},
        {"line comment", "a // b c\nd", {"id:a@1", "id:d@2"}, true},
        {"no exponent", "1e5", {"num:1", "id:e5"}, false},
        {"leading point and sign", "-.5 .25 -1.5", {"num:-0.5", "num:0.25", "num:-1.5"}, false},
        {"trailing point", "1. 2", {"num:1", "num:2"}, false},
        {"plus is a character", "+1", {"'+'", "num:1"}, false},
        {"minus and point alone", "- x . y", {"'-'", "id:x", "'.'", "id:y"}, false},
        {"identifiers may hold #", "#pragma a#b _x1", {"id:#pragma", "id:a#b", "id:_x1"}, false},
        {"#line sets the line and eats its line break", "#line 40\nx\ny", {"id:x@40", "id:y@41"}, true},
        {"#line with CR LF counts the LF", "#line 7\r\nx", {"id:x@8"}, true},
        {"#line digits may be spread", "#line 4 2 x y", {"id:y@42"}, true},
        {"#line without digits", "a\n#line\nb", {"id:a@1", "id:b@0"}, true},
        {"#line5 is an identifier", "#line5", {"id:#line5"}, false},
        {"directives in any case", "#LINE 9\nx", {"id:x@9"}, true},
        {"property names", "[_MainTex] [ _A] [_B C]",
         {"prop:_MainTex", "'['", "id:_A", "']'", "'['", "id:_B", "id:C", "']'"}, false},
        {"unterminated string", "\"abc", {"'\"'", "id:abc"}, false},
        {"keywords in any case", "SUBSHADER subShader SubShader Foo",
         {Kw(kTokenSubShader), Kw(kTokenSubShader), Kw(kTokenSubShader), "id:Foo"}, false},
        {"longest match beats a keyword prefix", "Passes Pass1 Pass", {"id:Passes", "id:Pass1", Kw(kTokenPass)}, false},
        {"main words outside their context", "Vertex Combine Previous", {"id:Vertex", "id:Combine", "id:Previous"}, false},
        {"other characters pass through", "{ } ( ) , = * ; @",
         {"'{'", "'}'", "'('", "')'", "','", "'='", "'*'", "';'", "'@'"}, false},
        {"compare context", "ZTest Less Less", {Kw(kTokenZTest), Kw(kTokenCompareFunction, 2), "id:Less"}, false},
        {"compare True and Off", "ZTest True AlphaTest off",
         {Kw(kTokenZTest), Kw(kTokenCompareFunction, 4), Kw(kTokenAlphaTest), Kw(kTokenOff, 0)}, false},
        {"mask words", "ColorMask rgb ColorMask 0 ColorMask A0R ColorMask Off",
         {Kw(kTokenColorMask), Kw(kTokenMaskWord, 14), Kw(kTokenColorMask), Kw(kTokenMaskWord, 0), Kw(kTokenColorMask),
          Kw(kTokenMaskWord, 9), Kw(kTokenColorMask), Kw(kTokenOff, 0)},
         false},
        {"mask context ends after its word", "ColorMask RGBA 0", {Kw(kTokenColorMask), Kw(kTokenMaskWord, 15), "num:0"}, false},
        {"a longer identifier is no mask word", "ColorMask RGBX", {Kw(kTokenColorMask), "id:RGBX"}, false},
        {"a longer number is no mask word", "ColorMask 0.5", {Kw(kTokenColorMask), "num:0.5"}, false},
        {"two-word source with one space", "SetTexture Previous Alpha texture alpha",
         {Kw(kTokenSetTexture), Kw(kTokenCombineSource, 4), Kw(kTokenCombineSource, 5)}, false},
        {"two blanks split the source", "SetTexture Previous  Alpha", {Kw(kTokenSetTexture), Kw(kTokenCombineSource, 0), "id:Alpha"}, false},
        {"a tab splits the source", "SetTexture Constant\tAlpha", {Kw(kTokenSetTexture), Kw(kTokenCombineSource, 2), "id:Alpha"}, false},
        {"the two-word source is the longer match", "SetTexture Primary Alphas",
         {Kw(kTokenSetTexture), Kw(kTokenCombineSource, 7), "id:s"}, false},
        {"texture context lasts to the brace", "SetTexture One Color } Color",
         {Kw(kTokenSetTexture), Kw(kTokenTexOne), "id:Color", "'}'", Kw(kTokenColor)}, false},
        {"dimension words enter the texture context", "2D Color Float rect",
         {Kw(kTokenTextureDimension, 2), "id:Color", Kw(kTokenFloat), Kw(kTokenTextureDimension, 2)}, false},
        {"dimension words need their context", "ZTest 2D", {Kw(kTokenZTest), "num:2", "id:D"}, false},
        {"texgen context keeps the main words", "SetTexture TexGen Cull CubeNormal Cull",
         {Kw(kTokenSetTexture), Kw(kTokenTexGen), Kw(kTokenCull), Kw(kTokenTexGenMode, 5), "id:Cull"}, false},
        {"channel context", "Bind \"a\", Color Color",
         {Kw(kTokenBind), "str:a", "','", Kw(kTokenTargetChannel, 2), Kw(kTokenColor)}, false},
        {"channel words", "Bind TexCoord7 Bind ATTR15 Bind color0",
         {Kw(kTokenBind), Kw(kTokenTargetChannel, 12), Kw(kTokenBind), Kw(kTokenTargetChannel, 28), Kw(kTokenBind),
          Kw(kTokenTargetChannel, 2)},
         false},
        {"fog context", "Fog { Mode Off Color } Off",
         {Kw(kTokenFog), "'{'", Kw(kTokenMode), Kw(kTokenFogMode, 0), Kw(kTokenColor), "'}'", Kw(kTokenOff, 0)}, false},
        // The colour-material context skips everything but its two words, uncounted.
        {"colour material skips line breaks", "ColorMaterial\n x ;\"Emission\nfoo",
         {Kw(kTokenColorMaterial) + "@1", Kw(kTokenColorMaterialMode, 1) + "@1", "id:foo@2"}, true},
        {"colour material at the end", "ColorMaterial ambient", {Kw(kTokenColorMaterial)}, false},
        {"a zero byte ends the tokens", std::string("a\0b", 3), {"id:a"}, false},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed name
    // tells which row broke.
    for (const ScanCase& c : cases)
        EXPECT_EQ(c.expected, Scan(c.text, c.withLines)) << c.name;
}

TEST(ShaderScanner, NumbersAccumulateInDouble)
{
    ShaderErrors errors;
    const std::string text = "0.1 123456789 -0.000001 99999999999999999999999999999999999999999999";
    ShaderScanner scanner(text.data(), text.size(), errors);
    // Each Next call consumes one number, so the checks must follow the order of the text. The
    // comparison allows a few units in the last place. The final number exceeds the largest float,
    // about 3.4e38, but lies far inside the range of double, so the infinity expected there
    // belongs to the float result.
    EXPECT_FLOAT_EQ(0.1f, scanner.Next().number);
    EXPECT_FLOAT_EQ(123456789.0f, scanner.Next().number);
    EXPECT_FLOAT_EQ(-0.000001f, scanner.Next().number);
    EXPECT_TRUE(std::isinf(scanner.Next().number));
}

TEST(ShaderScanner, DirectiveDiagnostics)
{
    struct Case
    {
        const char* name;
        std::string text;
        Tokens tokens;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"#warning with a line break", "#warning\nx", {}, {"1 error Parse error: #warning not terminated"}},
        {"#warning text ending the text", "a #warning text", {"id:a"}, {"1 error Parse error: #warning not terminated"}},
        {"#error without text", "#error   ", {}, {"1 error Parse error: #error not terminated"}},
        // The line break after the message is consumed without counting.
        {"#error goes on", "#error stop\nx\ny", {"id:x@1", "id:y@2"}, {"1 error stop"}},
        {"#warning with CR LF", "#warning  careful now\r\nx", {"id:x@2"}, {"1 warning careful now"}},
        {"comment not closed", "a /* b /* c */", {"id:a@1"}, {"1 error Parse error: Block comment not closed (EOF in comment)"}},
        {"comment error at its end line", "/*\n\n", {}, {"3 error Parse error: Block comment not closed (EOF in comment)"}},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        // Whether lines are compared is read off the first expected token, so a row must give
        // "@line" to all its tokens or to none. This scan has to come before the next check, since
        // it fills the errors compared there.
        EXPECT_EQ(c.tokens, Scan(c.text, errors, !c.tokens.empty() && c.tokens[0].find('@') != std::string::npos)) << c.name;
        EXPECT_EQ(c.errors, ScannerMessages(errors)) << c.name;
    }
}

TEST(ShaderScanner, LineNumbersSaturate)
{
    ShaderErrors errors;
    // The 300 nines overflow an int while the digits are read, and the line breaks after them then
    // try to count past the limit. Both steps have to stop at 2147483647 instead of wrapping to a
    // negative line.
    const std::string text = "#line " + std::string(300, '9') + "\n\n\nx";
    ShaderScanner scanner(text.data(), text.size(), errors);
    EXPECT_EQ(kTokenIdentifier, scanner.Next().kind);
    EXPECT_EQ(2147483647, scanner.GetLine());
}
