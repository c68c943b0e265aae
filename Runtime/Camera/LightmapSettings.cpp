/*
 * Keeps the scene's lightmap list in step with a table of device texture IDs, and merges in the
 * list of an additively loaded scene. Loading, SetLightmaps and AppendLightmaps each end by
 * rebuilding the table, because index lookups read the table and not the list. The free functions
 * at the top serve as level-loading hooks: they receive plain objects, check their class, then
 * count, append or shift.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace
{
// Resolves the reference to its texture; without one the result is 0, the same value an unset
// LightmapTextureIDs field has.
TextureID DeviceTextureID(const PPtr<Texture2D>& reference)
{
    const Texture2D* texture = reference.Resolve();
    return texture != nullptr ? texture->GetTextureID() : 0;
}

// The class ID must match exactly before the static_cast, so an object of another class gives
// null.
LightmapSettings* AsLightmapSettings(Object& object)
{
    return object.GetClassID() == LightmapSettings::GetClassIDStatic() ? static_cast<LightmapSettings*>(&object)
                                                                      : nullptr;
}

// Settings of another class count as having no lightmaps. Read before an append, the count is the
// index that the first appended entry will get.
int LightmapCount(Object& settings)
{
    const LightmapSettings* lightmaps = AsLightmapSettings(settings);
    return lightmaps != nullptr ? static_cast<int>(lightmaps->GetLightmaps().size()) : 0;
}

void AppendLoadedLightmaps(Object& sceneSettings, Object& loadedSettings)
{
    LightmapSettings* scene = AsLightmapSettings(sceneSettings);
    const LightmapSettings* loaded = AsLightmapSettings(loadedSettings);
    if (scene != nullptr && loaded != nullptr)
        scene->AppendLightmaps(loaded->GetLightmaps());
}

void ShiftRendererLightmapIndex(Object& object, int offset)
{
    if (!object.IsDerivedFrom(Renderer::GetClassIDStatic()))
        return;
    auto& renderer = static_cast<Renderer&>(object);
    // Values 254 and 255 name no lightmap and must stay as they are. A real index moves along with
    // its appended entry: 2 with an offset of 3 becomes 5.
    if (renderer.GetLightmapIndex() < LightmapSettings::kMaxLightmaps)
        renderer.SetLightmapIndexInt(renderer.GetLightmapIndex() + offset);
}
} // namespace

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

void LightmapSettings::ResetDefaults()
{
    Super::ResetDefaults();
    m_LightProbes = PPtr<LightProbes>();
    m_Lightmaps.clear();
    m_LightmapsMode = 1;
    m_BakedColorSpace = 0;
    m_UseDualLightmapsInForward = false;
    // Emptied together with the list, so lookups return three zero IDs instead of textures from
    // the old list.
    m_TextureIDs.clear();
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    bool lightmapsTransferred = false;
    // Only the binary reader asks whether the list sits in a resource image; for other transfer
    // types this block is discarded at compile time and the list is always transferred.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Records with references cannot point into a resource image: the list stays as it is.
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::string path;
        if (transfer.ReadResourceImageInfo(offset, size, path))
        {
            lightmapsTransferred = true;
            ErrorStringObject(FormatString("The lightmaps of LightmapSettings %i are stored in a resource image and "
                                           "were not read.",
                                           GetInstanceID())
                                  .c_str(),
                              GetInstanceID());
        }
    }
    if (!lightmapsTransferred)
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // The bool before this can leave the stream unaligned for whatever comes next.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Transfer fills in only the references, so the IDs have to be looked up once loading has
    // finished.
    UpdateTextureIDs();
}

void LightmapSettings::UpdateTextureIDs()
{
    // Gives the table exactly the list's length, so an index past a shortened list fails the
    // bounds check in GetLightmapData.
    m_TextureIDs.assign(m_Lightmaps.size(), LightmapTextureIDs());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& entry = m_Lightmaps[i];
        m_TextureIDs[i] = LightmapTextureIDs{DeviceTextureID(entry.m_Lightmap), DeviceTextureID(entry.m_IndirectLightmap),
                                             DeviceTextureID(entry.m_ThirdLightmap)};
    }
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    // No limit is enforced here, so the list may grow past kMaxLightmaps.
    m_Lightmaps = lightmaps;
    UpdateTextureIDs();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int current = static_cast<int>(m_Lightmaps.size());
    int count = static_cast<int>(lightmaps.size());
    // With 250 lightmaps present and 10 to add, 260 exceeds 254, so room is 4 and only the first
    // four are appended. With 300 present, room is clamped from -46 to 0.
    if (current + count > kMaxLightmaps)
    {
        // A list already past the limit (scripts and files are not capped) appends nothing.
        const int room = std::max(0, kMaxLightmaps - current);
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                                 "proper lightmaps.",
                                 count, kMaxLightmaps, room)
                        .c_str());
        count = room;
    }
    // Existing entries keep their indices, and appended entry i lands at current + i.
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + count);
    UpdateTextureIDs();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Resolve();
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = PPtr<LightProbes>(probes);
}

void LightmapSettings::InstallLevelLoadingHooks()
{
    // Starts from the installed hooks so that those not set here survive; a shiftLightmapIndex
    // already in place is kept too.
    LevelLoadingHooks hooks = GetLevelLoadingHooks();
    hooks.lightmapCount = &LightmapCount;
    hooks.appendLightmaps = &AppendLoadedLightmaps;
    if (hooks.shiftLightmapIndex == nullptr)
        hooks.shiftLightmapIndex = &ShiftRendererLightmapIndex;
    SetLevelLoadingHooks(hooks);
}

LightmapSettings* GetLightmapSettings()
{
    // The slot yields a general GameManager pointer, so its class is checked before the cast.
    GameManager* manager = GetManagerPtrFromContext(kLightmapSettings);
    return manager != nullptr ? AsLightmapSettings(*manager) : nullptr;
}

void RegisterLightmapSettingsClass()
{
    RegisterClassAfterBase<LightmapSettings>(&RegisterLevelGameManagerClass, false);
}

void RegisterLightmapSettingsCallbacks()
{
    RegisterClassCallbacks(LightmapSettings::GetClassIDStatic(), &RegisterLightmapSettingsClass, nullptr, nullptr);
}
