#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Material.h"

#include <set>
#include <string>
#include <vector>

class ProceduralTexture;
class SubstanceArchive;
class Texture2D;

// One choice of an enumerated procedural input.
struct SubstanceEnumItem
{
    int value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

// An input's value: all four scalars are stored whatever the input kind, plus the image of an
// image input.
struct SubstanceValue
{
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

// A tweakable input of a procedural material. Nothing evaluates it here: it is kept so that it
// survives loading, copying and saving.
struct SubstanceInput
{
    // Input state bits forced on every read.
    static constexpr unsigned int kFlagLoaded = 0x08;
    static constexpr unsigned int kFlagModified = 0x04;

    std::string name;
    std::string group;
    int type = 0;
    SubstanceValue value;
    int internalType = 0;
    unsigned int internalIndex = 0;
    unsigned int internalIdentifier = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    unsigned int flags = 0;
    std::set<unsigned int> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        if (transfer.IsReading())
            flags = (flags | kFlagLoaded) & ~kFlagModified;
    }
};

// A material whose textures a procedural package produced. No generator exists in this player:
// the textures are the baked ones of its ProceduralTexture objects, and the operations that would
// start, stop or redo generation do nothing.
class ProceduralMaterial : public Tovak::Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Tovak::Material, 185)
    DECLARE_OBJECT_SERIALIZE()
public:
    using TextureList = std::vector<PPtr<ProceduralTexture>>;
    using InputList = std::vector<SubstanceInput>;

    // Bits a clone clears and sets in its flags.
    static constexpr unsigned int kCloneClearedFlags = 0x22;
    static constexpr unsigned int kCloneSetFlags = 0x88;

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void AfterLoadOnLoadingThread() override {}

    // The copy a renderer's instantiation starts from: package, size, textures and inputs of
    // the source; the caller names, shades and fills it as any material copy.
    static ProceduralMaterial* Clone(const ProceduralMaterial& source);

    static void StopRebuilds() {}
    static void ReloadAll() {}
    static bool IsProcessingSupported() { return false; }

    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    TextureList& GetTextures() { return m_Textures; }
    const TextureList& GetTextures() const { return m_Textures; }
    InputList& GetInputs() { return m_Inputs; }
    const InputList& GetInputs() const { return m_Inputs; }
    unsigned int GetFlags() const { return m_Flags; }
    void SetFlags(unsigned int flags) { m_Flags = flags; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }

private:
    PPtr<SubstanceArchive> m_SubstancePackage;
    int m_Width = 9;
    int m_Height = 9;
    TextureList m_Textures;
    InputList m_Inputs;
    unsigned int m_Flags = 0;
    int m_AnimationUpdateRate = 42;
};

// A procedural material made by code: a new instance ID, defaults, then AfterLoad with the mode.
ProceduralMaterial* CreateProceduralMaterialFromCode(int afterLoadMode, MemoryLabel label);

void RegisterProceduralMaterialClass();
void RegisterProceduralMaterialCallbacks();
