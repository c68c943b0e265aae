/*
 * Limits a texture's sampling settings and passes them to the graphics device. The anisotropy
 * limits are process-wide and are read while the settings are applied, so a changed limit reaches
 * a texture only when Apply runs for it again.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;
} // namespace

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int TextureSettings::GetEffectiveAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < s_UserMinAniso)
        return s_UserMinAniso;
    // With the starting limits of 1 and 16, a level of 32 becomes 16; a negative level has already
    // returned 1 above.
    return std::min(m_Aniso, s_UserMaxAniso);
}

void TextureSettings::Apply(TextureID texture, int dimension, bool hasMipMap, int /*colorSpace*/) const
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().SetTextureParams(texture, TextureDimensionFromNumber(dimension), m_FilterMode, m_WrapMode,
                                    GetEffectiveAniso(), hasMipMap);
}

void TextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void TextureSettings::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}
