#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <string>

class FixedFunctionProgramGLES20;

constexpr int kMaxFixedFunctionUnitsGLES20 = 8;

// The fixed-function state of one draw as the ES 2.0 emulation sees it; the key of the
// generated-program caches. Units at or above texUnitCount take part in no comparison.
struct FixedFunctionStateGLES20
{
    std::uint32_t colorCombiner[kMaxFixedFunctionUnitsGLES20];
    std::uint32_t alphaCombiner[kMaxFixedFunctionUnitsGLES20];
    std::uint8_t isCube[kMaxFixedFunctionUnitsGLES20];
    std::int32_t texGen[kMaxFixedFunctionUnitsGLES20];
    std::int32_t texUnitCount;
    std::uint8_t lightingOn;
    std::uint8_t specularOn;
    std::uint8_t onlyDirectionalLights;
    std::int8_t lightCount;
    std::int8_t fogMode;
    std::int8_t alphaTestFunc; // 0: no alpha test
    std::uint8_t useConstantColor;
    std::uint8_t colorMaterialAmbientDiffuse;
    std::uint8_t colorMaterialEmission;

    FixedFunctionStateGLES20() { Init(); }
    // Every combiner bit set, specularOn 1, everything else 0.
    void Init();

    static bool LessFull(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b);
    static bool LessVertex(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b);
    static bool LessFragment(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b);
};

std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& state);
std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& state);
// part 0: the whole colour, 1: rgb, 2: alpha.
void EmitCombinerStatementGLES20(std::string& out, int unit, std::uint32_t word, int part);
void EmitCombinerOperandGLES20(std::string& out, int unit, int part, int operand, int source);

// The linked program for a key: cached, or generated, compiled and linked on first use (a
// failed compile or link is cached too; such a program has GL name 0).
FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(const FixedFunctionStateGLES20& state);
// Deletes every cached shader and program; the next draws generate again.
void EmptyFixedFunctionCaches();

struct FixedFunctionCacheSizesGLES20
{
    std::size_t programs;
    std::size_t vertexShaders;
    std::size_t fragmentShaders;
};
FixedFunctionCacheSizesGLES20 GetFixedFunctionCacheSizesGLES20();
