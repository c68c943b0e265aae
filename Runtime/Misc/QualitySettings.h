#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <string>
#include <vector>

// One named graphics quality level. Renderers, cameras, skinning, shadows and the frame pacer
// read the fields of the current level when they need them.
struct QualitySetting
{
    std::string m_Name;
    int m_PixelLightCount = 0;
    int m_Shadows = 0;
    int m_ShadowResolution = 0;
    int m_ShadowProjection = 1;
    int m_ShadowCascades = 1;
    float m_ShadowDistance = 0.0f;
    int m_BlendWeights = 1;
    int m_TextureQuality = 0;
    int m_AnisotropicTextures = 0;
    int m_AntiAliasing = 0;
    int m_VSyncCount = 0;
    bool m_SoftParticles = false;
    bool m_SoftVegetation = false;
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0;

    static const char* GetTypeString() { return "QualitySetting"; }
    // The file order differs from the memory order: vSyncCount follows the two bools.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The graphics quality levels and the one in force. The user's last choice is kept in the player
// preferences; the chosen level's texture and level-of-detail settings are pushed to the code
// that owns them, the rest is read on demand.
class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The preference that remembers the chosen level.
    static constexpr const char* kQualityPreferenceKey = "TovakGraphicsQuality";

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    // Selects the remembered level (not written back) and applies it.
    void AfterLoad(int mode) override;
    // Clamps every level into range and the current index into the list, silently.
    void CheckConsistency() override;
    // The six default levels, "Good" current.
    void ResetDefaults() override;

    // Clamps, remembers the index in the preferences and applies the level.
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    int GetCurrentIndex() const { return m_CurrentQuality; }
    // previousIndex -1 for none; the expensive changes are only compared against a real level.
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    // Re-requests the current resolution so antialiasing and vSync take effect.
    void ApplyExpensiveChanges();

    std::vector<std::string> GetNames() const;
    // The level in force; a default level while the list is empty (before a reset or a load).
    const QualitySetting& GetCurrent() const;
    float GetShadowDistance() const { return GetCurrent().m_ShadowDistance; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    // For building data: the levels as they will be stored.
    std::vector<QualitySetting>& GetQualitySettings() { return m_QualitySettings; }
    const std::vector<QualitySetting>& GetQualitySettings() const { return m_QualitySettings; }

    // Setters of the current level (the managed quality API); they change memory only.
    void SetBlendWeights(int weights);
    void SetMaximumLODLevel(int level);
    void SetLODBias(float bias);
    void SetAntiAliasing(int samples);
    void SetVSyncCount(int count);
    void SetSoftVegetation(bool enabled);
    void SetPixelLightCount(int count);
    void SetShadowCascades(int cascades);
    void SetShadowProjection(int projection);
    void SetShadowDistance(float distance);

    // "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
    static void BuildDefaultLevels(std::vector<QualitySetting>& levels);

private:
    // Null while the list is empty.
    QualitySetting* GetCurrentPtr();
    void ClampCurrentIndex();

    std::vector<QualitySetting> m_QualitySettings;
    int m_CurrentQuality;
    int m_StrippedMaximumLODLevel;
};

// Manager-table slot 13.
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

void RegisterQualitySettingsClass();
void RegisterQualitySettingsCallbacks();
