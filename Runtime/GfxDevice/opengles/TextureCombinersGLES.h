#pragma once

#include "External/shaderlang/CombinerWord.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace ShaderLang
{
class PropertySheet;
struct TextureStage;
} // namespace ShaderLang

// A pass's texture stages as OpenGL ES 1.x combiners: one GL_COMBINE environment per stage, on
// consecutive texture units. The stages belong to the pass and are not copied; they outlive
// the setup.
struct TextureCombinersGLES : TextureCombinersBase
{
    int count = 0;
    const ShaderLang::TextureStage* stages = nullptr;
};

// A word no combiner has: the unit's environment is unknown.
constexpr CombinerWord kCombinerWordUnset = 0xFFFFFFFFu;

// Null when the device has fewer fixed-function units than stages, when a stage's colour or
// alpha word is a three-argument form other than lerp (multiply-add and its relatives have no
// ES 1.x form), or when a stage's texture has a dimension the device cannot sample.
TextureCombinersGLES* CreateTextureCombinersGLES(int count, const ShaderLang::TextureStage* stages,
                                                 const ShaderLang::PropertySheet* props);

// The words as GL_COMBINE state on the selected texture unit; each part goes to GL only when its
// word differs from the unit's cache, which it then holds.
void ApplyTextureCombinerGLES(CombinerWord& colorCache, CombinerWord& alphaCache, CombinerWord color,
                              CombinerWord alpha);
