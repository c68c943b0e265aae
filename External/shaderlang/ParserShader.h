#pragma once

#include "External/shaderlang/CombinerWord.h"
#include "External/shaderlang/FloatVal.h"
#include "External/shaderlang/ParserShaderState.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

// The parse tree of one shader text. The root owns everything below it. The Create functions
// build the runtime objects from it (ShaderBuilder.cpp) and never change the tree.
namespace ShaderLang
{
class IntShader;
class Pass;
class Program;
class SubProgram;
class SubShader;

struct ParserTextureDefault
{
    std::string matrixName;
    std::string defaultTextureName;
    int dimension = 5; // any, until the property line sets it
    int texGenMode = 0;
};

struct ParserProperty
{
    enum Kind
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };

    std::string name;
    std::string description;
    int kind = kColor;
    // Colour or vector components; a float in [0]; a range's default, minimum, maximum in [0..2].
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ParserTextureDefault textureDefault;
};

struct ParserValueParam
{
    std::string name;
    int index = 0;
    int components = 0; // 1 for Float, 4 for Vector
};

struct ParserMatrixParam
{
    std::string name;
    int index = 0;
    int rows = 4;
};

struct ParserTextureParam
{
    std::string name;
    int index = 0;
    int dimension = 0;
};

struct ParserConstantBuffer
{
    std::string name;
    int size = 0;
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserMatrixParam> matrixParams;
};

struct ParserSubProgram
{
    std::string source;
    ParserChannelAssigns channels;
    // Bit k of [0] for keyword index k < 32, bit k - 32 of [1] for 32..63.
    uint32_t keywordMask[2] = {0, 0};
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<std::pair<std::string, int>> bufferBindings;

    // Null for program text the device cannot use.
    SubProgram* CreateSubProgram(ShaderErrors& errors) const;
};

// The subprograms of one program block that suit the renderer, in text order.
struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;

    // The caller owns the reference.
    Program* CreateProgram(ShaderErrors& errors) const;
};

struct ParserTextureStage
{
    int textureName = -1; // property name ID of the sampled texture
    int matrixName = -1;
    CombinerWord colorCombiner = kDefaultColorCombiner;
    CombinerWord alphaCombiner = kDefaultAlphaCombiner;
    VectorVal constantColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool hasConstantColor = false;
};

class ParserBasePass
{
public:
    enum Kind
    {
        kNormalPass = 0,
        kUsePass = 1,
        kGrabPass = 2,
    };

    explicit ParserBasePass(int passKind) : kind(passKind) {}
    virtual ~ParserBasePass() = default;
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    const int kind;
};

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kNormalPass) {}

    ParserShaderState state;
    std::vector<ParserTextureStage> textureStages;
    // Slot 1 vertex, slot 2 fragment; the text never fills slot 0.
    std::unique_ptr<ParserProgram> programs[3];

    // The caller owns the reference; referenced property names are added to usedProperties.
    Pass* CreatePass(ShaderErrors& errors, std::vector<int>& usedProperties) const;
};

class ParserUsePass : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kUsePass) {}

    std::string reference; // shader name, "/", pass name
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}

    std::string name; // upper-cased
    std::string textureName; // empty for the default grab texture
    std::map<int, int> tags;

    Pass* CreatePass() const;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    std::map<int, int> tags;
    int lod = 0;

    // Null when a UsePass line added no pass. Shaders UsePass resolved to join usedShaders.
    SubShader* CreateSubShader(std::vector<int>& usedShaders, ShaderErrors& errors) const;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders; // categories flattened, text order
    std::string name;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies; // (dependency name, shader name)
    bool fallbackOff = false;

    IntShader* CreateIntShader(ShaderErrors& errors) const;
};
} // namespace ShaderLang
