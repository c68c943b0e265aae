#pragma once

#include <cstddef>

class Light;
class LightManager;
class MemoryBlock;
struct ColorRGBAf;
struct VisibleNode;

// One object's lights for the forward loop, followed in its block by pixelCount, then
// vertexCount light pointers.
struct ForwardLightsBlock
{
    float sh[27];
    const Light* mainLight;
    int pixelCount;
    int vertexCount;
    float fadeLastPixel;
    float fadeLastVertex;

    const Light* const* GetLights() const { return reinterpret_cast<const Light* const*>(this + 1); }
    const Light* const* GetVertexLights() const { return GetLights() + pixelCount; }
};

// The lights reaching the node, appended to scratch as ObjectLight records (highest importance
// first); returns how many.
int CollectLightsForObject(const LightManager& manager, const VisibleNode& node, unsigned layerMask,
                           bool skipAutomatic, MemoryBlock& scratch);
// Appends one ForwardLightsBlock for the node to output and returns its offset.
size_t CalculateForwardLights(const LightManager& manager, const VisibleNode& node, bool lightmapped,
                              bool dualLightmaps, bool vertexFallback, int pixelLightCount, bool noPixelLights,
                              const ColorRGBAf& ambient, MemoryBlock& output, MemoryBlock& scratch);
// Appends {int32 count, count light pointers} for the vertex-lit loop and returns its offset.
size_t CalculateVertexLights(const LightManager& manager, const VisibleNode& node, bool lightmapped,
                             MemoryBlock& output, MemoryBlock& scratch);

// The fade of record i between its neighbours; false where none applies.
bool CrossFadeFactor(const float* importances, int count, int i, float& outFade);
void AddLightToSH(const VisibleNode& node, const Light& light, float sh[27], float weight);
void SetSHConstants(const float sh[27]);

void SetupForwardBaseLights(const ForwardLightsBlock& block);
void SetupForwardAddLight(Light& light, float fade);
void SetupVertexLights(int count, Light* const* lights);
// Fixed-function ambient and lights for a script's own list; null entries are skipped.
void SetupVertexLightsWithAmbient(Light* const* lights, int count);
