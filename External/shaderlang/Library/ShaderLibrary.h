#pragma once

namespace ShaderLang
{
class PropertySheet;
class TexEnv;

// The values scripts set for every shader; null outside InitShaderLang / CleanupShaderLang.
extern PropertySheet* GlobalShaderProperties;

// Creates the global sheet and the six default texture environments and sets the global
// maximum LOD to 2147483647. A second call does nothing.
void InitShaderLang();
// Releases the global sheet and the default environments and empties the property-name,
// keyword and tag registries. InitShaderLang may run again afterwards.
void CleanupShaderLang();

// The environment a texture lookup falls back to for a dimension (0..5); null before
// InitShaderLang or for another dimension.
TexEnv* GetDefaultTexEnv(int dimension);

// The LOD limit of shaders whose own maximum LOD is -1.
int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);
} // namespace ShaderLang
