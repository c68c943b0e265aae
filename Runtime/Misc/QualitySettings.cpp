/*
 * Keeps the list of graphics quality levels and the index of the current one, and carries a change
 * of either to the code that acts on it. Loading, resetting and the consistency check make sure
 * there is a level to select, and the clamp helpers bring stored numbers into range. Selecting a
 * level saves the index and goes through ApplySettings, which pushes texture and level-of-detail
 * values and asks for a new resolution only when antialiasing or vSync differ. Setters edit the
 * current level in place, and those whose value is pushed elsewhere apply it at once. Code here
 * reaches the current level through an index check, so an empty list is tolerated.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/TextureHooks.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Type-tree flag of the managers' settings fields.
constexpr int kManagerSettingMetaFlag = 0x800;
// The settings flag with bit 0 set as well: 0x800 | 1.
constexpr int kSoftVegetationMetaFlag = 0x801;
// Position of "Good" in BuildDefaultLevels. Inserting or reordering levels there means changing
// this too, since resets select it and an empty list is filled from it.
constexpr int kGoodLevel = 3;

// Needs minimum <= maximum. Both ends are allowed results, so Clamp(9, 0, 7) gives 7 and Clamp(-2,
// 0, 7) gives 0.
int Clamp(int value, int minimum, int maximum)
{
    return value < minimum ? minimum : (value > maximum ? maximum : value);
}

// 1, 2 or 4.
int ClampToOneTwoOrFour(int value)
{
    if (value <= 0)
        return 1;
    if (value >= 4)
        return 4;
    // Just 1, 2 and 3 get this far, and 3 rounds down to 2.
    return value == 3 ? 2 : value;
}

// 0, 2, 4 or 8.
int ClampAntiAliasing(int samples)
{
    // Counts round down to the nearest one in the set: 3 becomes 2, 6 becomes 4 and 16 becomes 8.
    // A single sample is no antialiasing, so 1 becomes 0.
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

// The arguments are positional and neighbouring ints convert into one another silently, so a
// swapped pair still compiles. Shadow projection and maximum LOD level are no parameters because
// the default levels share the same values for them. Nothing is clamped here; the caller passes
// values already in range.
QualitySetting MakeLevel(const char* name, int pixelLights, int shadows, int shadowResolution, int cascades,
                         float shadowDistance, int blendWeights, int textureQuality, int aniso, int antiAliasing,
                         bool softParticles, bool softVegetation, int vSync, float lodBias)
{
    QualitySetting level;
    level.m_Name = name;
    level.m_PixelLightCount = pixelLights;
    level.m_Shadows = shadows;
    level.m_ShadowResolution = shadowResolution;
    level.m_ShadowProjection = 1;
    level.m_ShadowCascades = cascades;
    level.m_ShadowDistance = shadowDistance;
    level.m_BlendWeights = blendWeights;
    level.m_TextureQuality = textureQuality;
    level.m_AnisotropicTextures = aniso;
    level.m_AntiAliasing = antiAliasing;
    level.m_SoftParticles = softParticles;
    level.m_SoftVegetation = softVegetation;
    level.m_VSyncCount = vSync;
    level.m_LODBias = lodBias;
    level.m_MaximumLODLevel = 0;
    return level;
}

// Repairs one level in place. Running it twice changes nothing more, so CheckConsistency can call
// it after each edit, whichever field was touched.
void ClampLevel(QualitySetting& level)
{
    if (level.m_PixelLightCount < 0)
        level.m_PixelLightCount = 0;
    level.m_Shadows = Clamp(level.m_Shadows, 0, 2);
    level.m_ShadowResolution = Clamp(level.m_ShadowResolution, 0, 3);
    level.m_ShadowProjection = Clamp(level.m_ShadowProjection, 0, 1);
    level.m_ShadowCascades = ClampToOneTwoOrFour(level.m_ShadowCascades);
    level.m_AntiAliasing = ClampAntiAliasing(level.m_AntiAliasing);
    if (level.m_ShadowDistance < 0.0f)
        level.m_ShadowDistance = 0.0f;
    level.m_BlendWeights = ClampToOneTwoOrFour(level.m_BlendWeights);
    level.m_TextureQuality = Clamp(level.m_TextureQuality, 0, 3);
    level.m_AnisotropicTextures = Clamp(level.m_AnisotropicTextures, 0, 3);
    level.m_VSyncCount = Clamp(level.m_VSyncCount, 0, 2);
    // Written so that NaN becomes 0 as well.
    if (!(level.m_LODBias > 0.0f))
        level.m_LODBias = 0.0f;
    level.m_MaximumLODLevel = Clamp(level.m_MaximumLODLevel, 0, 7);
}
} // namespace

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // Values go through as they are, without range checks; ClampLevel does that when
    // CheckConsistency runs. The order of the calls is the order in the data, so moving or adding
    // a field changes the format.
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "name", kManagerSettingMetaFlag);
    transfer.Transfer(m_PixelLightCount, "pixelLightCount", kManagerSettingMetaFlag);
    transfer.Transfer(m_Shadows, "shadows", kManagerSettingMetaFlag);
    transfer.Transfer(m_ShadowResolution, "shadowResolution", kManagerSettingMetaFlag);
    transfer.Transfer(m_ShadowProjection, "shadowProjection", kManagerSettingMetaFlag);
    transfer.Transfer(m_ShadowCascades, "shadowCascades", kManagerSettingMetaFlag);
    transfer.Transfer(m_ShadowDistance, "shadowDistance", kManagerSettingMetaFlag);
    transfer.Transfer(m_BlendWeights, "blendWeights", kManagerSettingMetaFlag);
    transfer.Transfer(m_TextureQuality, "textureQuality", kManagerSettingMetaFlag);
    transfer.Transfer(m_AnisotropicTextures, "anisotropicTextures", kManagerSettingMetaFlag);
    transfer.Transfer(m_AntiAliasing, "antiAliasing", kManagerSettingMetaFlag);
    transfer.Transfer(m_SoftParticles, "softParticles", kManagerSettingMetaFlag);
    transfer.Transfer(m_SoftVegetation, "softVegetation", kSoftVegetationMetaFlag);
    // The two bools before this leave the position off an int boundary; without the alignment the
    // following vSyncCount would be read from the wrong place.
    transfer.Align();
    transfer.Transfer(m_VSyncCount, "vSyncCount", kManagerSettingMetaFlag);
    transfer.Transfer(m_LODBias, "lodBias", kManagerSettingMetaFlag);
    transfer.Transfer(m_MaximumLODLevel, "maximumLODLevel", kManagerSettingMetaFlag);
    transfer.Align();
}

// Starts with an empty list, so index 0 names no level yet. GetCurrent and GetCurrentPtr cover
// this state until loading, a reset or the consistency check supplies a level.
QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentQuality(0), m_StrippedMaximumLODLevel(0)
{
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kManagerSettingMetaFlag);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kManagerSettingMetaFlag);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

void QualitySettings::BuildDefaultLevels(std::vector<QualitySetting>& levels)
{
    levels.clear();
    // Arguments after the name: pixel lights, shadows, shadow resolution, cascades, shadow
    // distance, blend weights, texture quality, anisotropic textures, antialiasing, soft
    // particles, soft vegetation, vSync, LOD bias. "Fastest" is the one default with texture
    // quality 1; the others use 0.
    levels.push_back(MakeLevel("Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, 0, 0.3f));
    levels.push_back(MakeLevel("Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, 0, 0.4f));
    levels.push_back(MakeLevel("Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, 0, 0.7f));
    levels.push_back(MakeLevel("Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1, 1.0f));
    levels.push_back(MakeLevel("Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, 1, 1.5f));
    levels.push_back(MakeLevel("Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, 1, 2.0f));
}

void QualitySettings::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Data with no level would leave nothing to select or apply; it gets the one level
    // CheckConsistency would give it.
    if (m_QualitySettings.empty())
    {
        std::vector<QualitySetting> defaults;
        BuildDefaultLevels(defaults);
        m_QualitySettings.push_back(defaults[kGoodLevel]);
    }
    // The index from the data serves as the fallback when no choice was saved. The saved one may
    // come from a longer list, so the clamp must follow: a saved 5 with three levels becomes 2.
    m_CurrentQuality = PlayerPrefsGetInt(kQualityPreferenceKey, m_CurrentQuality);
    ClampCurrentIndex();
    // No previous level is given, so this pushes texture and LOD values without asking for a new
    // resolution.
    ApplySettings(-1, false);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Filling the list comes before both clamps: the new level is then checked like the rest, and
    // the index has something to point at.
    if (m_QualitySettings.empty())
    {
        std::vector<QualitySetting> defaults;
        BuildDefaultLevels(defaults);
        m_QualitySettings.push_back(defaults[kGoodLevel]);
    }
    for (QualitySetting& level : m_QualitySettings)
        ClampLevel(level);
    ClampCurrentIndex();
}

void QualitySettings::ResetDefaults()
{
    Super::ResetDefaults();
    BuildDefaultLevels(m_QualitySettings);
    m_CurrentQuality = kGoodLevel;
}

void QualitySettings::ClampCurrentIndex()
{
    // The upper bound is tested first on purpose. With an empty list last is -1, the index drops
    // to -1, and the second test brings it back to 0.
    const int last = static_cast<int>(m_QualitySettings.size()) - 1;
    if (m_CurrentQuality > last)
        m_CurrentQuality = last;
    if (m_CurrentQuality < 0)
        m_CurrentQuality = 0;
}

// The reference points into the list, so it must not be kept across a change of the list's size.
// The fallback is a static object and stays valid until the program ends.
const QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting kNoLevel;
    if (m_CurrentQuality < 0 || m_CurrentQuality >= static_cast<int>(m_QualitySettings.size()))
        return kNoLevel;
    return m_QualitySettings[m_CurrentQuality];
}

// The writable counterpart of GetCurrent: it returns null instead of a shared fallback, so a
// setter cannot alter the default level by accident.
QualitySetting* QualitySettings::GetCurrentPtr()
{
    if (m_CurrentQuality < 0 || m_CurrentQuality >= static_cast<int>(m_QualitySettings.size()))
        return nullptr;
    return &m_QualitySettings[m_CurrentQuality];
}

void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    const int last = static_cast<int>(m_QualitySettings.size()) - 1;
    if (index > last)
        index = last;
    if (index < 0)
        index = 0;
    // Saved before the index is overwritten, because ApplySettings needs the old level to detect
    // an antialiasing or vSync change.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = index;
    // The clamped index is stored, not the requested one: asking for 9 with six levels saves 5.
    PlayerPrefsSetInt(kQualityPreferenceKey, index);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting* level = GetCurrentPtr();
    if (level == nullptr)
        return;

    if (TextureHooks* textures = GetTextureHooks())
    {
        textures->SetAnisoLimit(level->m_AnisotropicTextures);
        textures->SetMasterTextureLimit(level->m_TextureQuality, true);
    }

    LODGroupManager* lod = GetLODGroupManager();
    if (lod)
        lod->lodBias = level->m_LODBias;
    // While the world is playing the larger of the two maximums wins: with a level value of 0 and
    // a stripped value of 2, 2 is applied. Otherwise the level's own value is used. The level
    // itself is not modified.
    int maximumLOD = level->m_MaximumLODLevel;
    if (IsWorldPlaying() && m_StrippedMaximumLODLevel > maximumLOD)
        maximumLOD = m_StrippedMaximumLODLevel;
    if (lod)
        lod->maximumLODLevel = maximumLOD;

    // Without a real previous level there is nothing to compare against.
    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= static_cast<int>(m_QualitySettings.size()))
        return;
    const QualitySetting& previous = m_QualitySettings[previousIndex];
    // With the default levels, going from 3 to 4 changes antialiasing from 0 to 2 and triggers the
    // request; going from 4 to 5 keeps 2 samples and vSync 1, so it does not.
    if (previous.m_AntiAliasing != level->m_AntiAliasing || previous.m_VSyncCount != level->m_VSyncCount)
        ApplyExpensiveChanges();
}

// Requests the same width, height, full-screen state and refresh rate that are in use; the request
// itself is the point, not a new size.
void QualitySettings::ApplyExpensiveChanges()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->IsFullScreen(),
                              screen->GetCurrentResolution().refreshRate);
}

// Copies in list order, so a name's position is the index to hand to SetCurrentIndex.
std::vector<std::string> QualitySettings::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.m_Name);
    return names;
}

void QualitySettings::SetBlendWeights(int weights)
{
    QualitySetting* level = GetCurrentPtr();
    // Compares with the raw request, so an unchanged value costs nothing. A value that clamps to
    // the current one still goes through: 3 on a level with 2 is stored, becomes 2 again and is
    // applied.
    if (level == nullptr || level->m_BlendWeights == weights)
        return;
    level->m_BlendWeights = weights;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetMaximumLODLevel(int maximum)
{
    QualitySetting* level = GetCurrentPtr();
    if (level == nullptr || level->m_MaximumLODLevel == maximum)
        return;
    level->m_MaximumLODLevel = maximum;
    // Brings 9 down to 7 before it is pushed. A larger stripped maximum can still override the
    // result while the world is playing.
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetLODBias(float bias)
{
    QualitySetting* level = GetCurrentPtr();
    // NaN compares unequal to everything, so it passes this test and is turned into 0 by the
    // consistency check before it reaches the LOD manager.
    if (level == nullptr || level->m_LODBias == bias)
        return;
    level->m_LODBias = bias;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetAntiAliasing(int samples)
{
    QualitySetting* level = GetCurrentPtr();
    if (level == nullptr || level->m_AntiAliasing == samples)
        return;
    level->m_AntiAliasing = samples;
    CheckConsistency();
    // Called directly because ApplySettings without a previous level returns before its
    // antialiasing comparison. The clamp has run by now, so a request for 5 is already 4.
    ApplyExpensiveChanges();
}

void QualitySettings::SetVSyncCount(int count)
{
    QualitySetting* level = GetCurrentPtr();
    if (level == nullptr || level->m_VSyncCount == count)
        return;
    level->m_VSyncCount = count;
    CheckConsistency();
    // The level was edited in place, so no old level is left to compare; the inequality test above
    // takes that role.
    ApplyExpensiveChanges();
}

// This and the setters after it write the field and push nothing, as ApplySettings does not
// forward these values. Without a current level they do nothing.
void QualitySettings::SetSoftVegetation(bool enabled)
{
    if (QualitySetting* level = GetCurrentPtr())
        level->m_SoftVegetation = enabled;
}

void QualitySettings::SetPixelLightCount(int count)
{
    if (QualitySetting* level = GetCurrentPtr())
        level->m_PixelLightCount = count;
}

void QualitySettings::SetShadowCascades(int cascades)
{
    // Clamped on the spot because no consistency check follows: 3 cascades become 2, and 9 become
    // 4.
    if (QualitySetting* level = GetCurrentPtr())
        level->m_ShadowCascades = ClampToOneTwoOrFour(cascades);
}

void QualitySettings::SetShadowProjection(int projection)
{
    if (QualitySetting* level = GetCurrentPtr())
        level->m_ShadowProjection = Clamp(projection, 0, 1);
}

void QualitySettings::SetShadowDistance(float distance)
{
    // Negative distances become 0, the same floor ClampLevel uses.
    if (QualitySetting* level = GetCurrentPtr())
        level->m_ShadowDistance = distance < 0.0f ? 0.0f : distance;
}

// Dereferences without a check, so the manager must already be in the context.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerFromContext(kQualitySettings));
}

void RegisterQualitySettingsClass()
{
    RegisterClassAfterBase<QualitySettings>(&RegisterGlobalGameManagerClass, false);
}

void RegisterQualitySettingsCallbacks()
{
    RegisterClassCallbacks(QualitySettings::GetClassIDStatic(), &RegisterQualitySettingsClass, nullptr, nullptr);
}
