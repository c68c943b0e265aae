#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class ShaderErrors;

namespace ShaderLang
{
// Token kinds. Characters that start no longer token come through as themselves (1..255);
// 0 is the end of the text.
enum ShaderTokenKind
{
    kTokenEnd = 0,

    kTokenIdentifier = 256,
    kTokenString,
    kTokenPropertyName,
    kTokenNumber,

    // Structure words.
    kTokenShader,
    kTokenProperties,
    kTokenRange,
    kTokenFloat,
    kTokenVector,
    kTokenColor,
    kTokenCategory,
    kTokenSubShader,
    kTokenPass,
    kTokenUsePass,
    kTokenGrabPass,
    kTokenFallback,
    kTokenDependency,
    kTokenTags,
    kTokenName,
    kTokenLOD,
    kTokenProgram,
    kTokenSubProgram,
    kTokenMatrix,
    kTokenKeywords,
    kTokenConstBuffer,
    kTokenBindCB,

    // State commands.
    kTokenZTest,
    kTokenZWrite,
    kTokenAlphaTest,
    kTokenAlphaToMask,
    kTokenCull,
    kTokenBlend,
    kTokenBlendOp,
    kTokenColorMask,
    kTokenOffset,
    kTokenLighting,
    kTokenSeparateSpecular,
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenColorMaterial,
    kTokenFog,
    kTokenBindChannels,
    kTokenBind,
    kTokenSetTexture,

    // Words that carry a number (ShaderToken::value).
    kTokenOn,
    kTokenOff,
    kTokenCullMode,
    kTokenBlendFactor,
    kTokenBlendOperation,
    kTokenTextureDimension,
    kTokenCompareFunction,
    kTokenMaskWord,
    kTokenFogMode,
    kTokenColorMaterialMode,
    kTokenCombineSource,
    kTokenTexGenMode,
    kTokenTargetChannel,

    // Fog block words.
    kTokenMode,
    kTokenDensity,

    // Texture stage words.
    kTokenConstantColor,
    kTokenCombine,
    kTokenTexOne,
    kTokenDouble,
    kTokenQuad,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3RGBA,
    kTokenTexGen,
    kTokenLightmapMode,
};

// Which words the scanner recognises; words switch it as they are read.
enum ShaderScannerContext
{
    kContextMain,
    kContextCompare,
    kContextMask,
    kContextTexEnv,
    kContextFog,
    kContextColorMaterial,
    kContextTexGen,
    kContextChannel,
    kContextCount
};

struct ShaderToken
{
    int kind = kTokenEnd;
    int value = 0;      // the number of a value-table word
    float number = 0.0f; // kTokenNumber
    // Identifier, string without quotes, property name without brackets. Points into the
    // scanner's copy of the text and lives as long as the scanner.
    std::string_view text;
};

// Longest-match scanner of shader text. Keywords are matched in any letter case, a keyword
// beating an identifier of the same length. Line breaks (CR LF, LF CR, CR, LF) advance the line.
// The #line, #warning and #error directives are handled here; scanner diagnostics go to the
// errors given at construction.
class ShaderScanner
{
public:
    ShaderScanner(const char* text, size_t length, ShaderErrors& errors);
    ShaderScanner(const ShaderScanner&) = delete;
    ShaderScanner& operator=(const ShaderScanner&) = delete;

    ShaderToken Next();

    int GetLine() const { return m_Line; }
    ShaderScannerContext GetContext() const { return m_Context; }

private:
    ShaderToken ScanWord();
    ShaderToken ScanDigitsOrSign();
    ShaderToken ScanColorMaterial();
    bool SkipBlockComment();
    void RunLineDirective();
    void RunMessageDirective(bool warning);
    size_t NumberLength(size_t at) const;
    float ConvertNumber(size_t begin, size_t end) const;
    void CountLineBreaks(size_t begin, size_t end);
    void AdvanceLine();
    void ReportError(const char* message);
    ShaderToken Single(char c);

    std::vector<char> m_Buffer; // the text and two zero bytes
    size_t m_Pos = 0;
    size_t m_End = 0;
    int m_Line = 1;
    ShaderScannerContext m_Context = kContextMain;
    bool m_Stopped = false; // a directive or comment error reports the end of the text
    ShaderErrors& m_Errors;
};

} // namespace ShaderLang
