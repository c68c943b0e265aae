#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/ByteArray.h"

#include <cstdint>

class ProceduralMaterial;

// Size and format of a procedural texture, as generated or as baked.
struct TextureParameters
{
    int width = 0;
    int height = 0;
    int mipLevels = 0;
    int textureFormat = 4; // RGBA32

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// One output texture of a procedural material. Nothing generates it in this player: it uploads
// the pixels baked into its asset after loading and then drops its copy of them, keeping the
// storage so that a reload from disk refills it without reallocating.
class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Run-time state bits.
    static constexpr unsigned int kStateUploaded = 0x02;
    static constexpr unsigned int kStateBakedUpload = 0x08;

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    // Deletes the device texture when uploaded; the bake's storage goes with the member.
    ~ProceduralTexture() override;

    bool IgnoreInUnusedAssetScan() const override { return false; }
    void AfterLoad(int mode) override;

    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference&) override { return false; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    void ReloadToDevice() override;

    void UploadBakedTexture();

    bool IsUploaded() const { return (m_State & kStateUploaded) != 0; }
    unsigned int GetState() const { return m_State; }

    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    std::uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(std::uint64_t uid) { m_SubstanceTextureUID = uid; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; }
    TextureParameters& GetTextureParameters() { return m_TextureParameters; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    ByteArray& GetBakedData() { return m_BakedData; }

private:
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    std::uint64_t m_SubstanceTextureUID = 0;
    int m_Type = 0;
    int m_AlphaSource = 0;
    int m_Format = 0;
    TextureParameters m_TextureParameters;
    ByteArray m_BakedData{LabelledAllocator<std::uint8_t>(kMemTexture)};
    TextureParameters m_BakedParameters;
    unsigned int m_State = 0;
};

// The texture format a generated texture of the given output format has; always RGBA32 here.
inline int GetProceduralTextureFormat(int /*format*/)
{
    return 4;
}

void RegisterProceduralTextureClass();
void RegisterProceduralTextureCallbacks();
