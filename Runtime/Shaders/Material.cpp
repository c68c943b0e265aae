/*
 * Keeps a material's property values in two places: saved maps that are serialized, and a property
 * sheet that passes draw with. The sheet is built on first need: BuildProperties takes the
 * shader's default sheet and ApplySavedProperties lays the saved values over it, so the accessors
 * ensure the sheet exists before they use it. Setters write the sheet and also update a saved
 * entry when there is one. Loading, resetting or changing to another shader drops the sheet and
 * the link in the shader's user list, and a later build restores both. The creation functions at
 * the end fill in shader and saved values first, then build or copy the sheet.
 */
#include "Runtime/Shaders/Material.h"

#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/SerializedMap.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <utility>
#include <vector>

namespace
{
constexpr int kHideFlagsBuiltin = 13;
constexpr int kLinearColorSpace = 1;

BuiltinMaterialLookup s_BuiltinMaterialLookup = nullptr;
int s_DefaultMaterialID = 0;

// The form in which a SavedTexEnv is stored. Pivot and rotation are left out, so
// SavedProperties::Transfer must convert between the two types in both directions.
struct TexEnvFile
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};

    static const char* GetTypeString() { return "TovakTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The quoted names are part of the saved format; changing one changes what is written and
        // looked for in material data.
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Callers test IsLinear and the sheet's IsColor first. Plain vectors and gamma mode skip this
// conversion and copy the four channels as they stand.
Vector4f ToLinear(const ColorRGBAf& c)
{
    const ColorRGBAf linear = ConvertColorToActiveSpace(c);
    return Vector4f(linear.r, linear.g, linear.b, linear.a);
}

// The map's entries as the file lists them; the first of a repeated name wins on reading.
template <class Value, class TransferFunction>
void TransferPropertyMap(std::map<FastPropertyName, Value>& map, const char* name, TransferFunction& transfer)
{
    SerializedMap<FastPropertyName, Value> file;
    // Filled for writing and for any other pass that does not read, so such a pass sees the
    // present values.
    if (!transfer.IsReading())
        file.entries.assign(map.begin(), map.end());
    transfer.Transfer(file, name);
    if (transfer.IsReading())
    {
        // Reading replaces the map entirely: names absent from the file do not survive from
        // before. Since emplace ignores a name already present, a file listing 0.2 and then 0.7
        // under one name yields 0.2.
        map.clear();
        for (std::pair<FastPropertyName, Value>& entry : file.entries)
            map.emplace(entry.first, entry.second);
    }
}
} // namespace

// Passing null uninstalls the lookup, after which GetBuiltinMaterial returns null again.
void SetBuiltinMaterialLookup(BuiltinMaterialLookup lookup)
{
    s_BuiltinMaterialLookup = lookup;
}

Tovak::Material* GetBuiltinMaterial(const char* name)
{
    return s_BuiltinMaterialLookup != nullptr ? s_BuiltinMaterialLookup(name) : nullptr;
}

namespace Tovak
{
template <class TransferFunction>
void SavedProperties::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Only texture, scale and offset go to the file; pivot and rotation start at 0 after loading.
    SerializedMap<FastPropertyName, TexEnvFile> texEnvFile;
    // The list is also built for the remap pass, because the texture references have to be exposed
    // to it.
    if (!transfer.IsReading())
        for (const std::pair<const FastPropertyName, SavedTexEnv>& entry : texEnvs)
        {
            TexEnvFile file;
            file.m_Texture = entry.second.texture;
            file.m_Scale = entry.second.scale;
            file.m_Offset = entry.second.offset;
            texEnvFile.entries.emplace_back(entry.first, file);
        }
    transfer.Transfer(texEnvFile, "m_TexEnvs");
    if (transfer.IsReading())
    {
        texEnvs.clear();
        for (const std::pair<FastPropertyName, TexEnvFile>& entry : texEnvFile.entries)
        {
            SavedTexEnv saved;
            saved.texture = entry.second.m_Texture;
            saved.scale = entry.second.m_Scale;
            saved.offset = entry.second.m_Offset;
            // As with floats and colours, emplace keeps the first entry of a repeated name.
            texEnvs.emplace(entry.first, saved);
        }
    }
    else if (transfer.IsRemapPPtrTransfer())
    {
        // A remap pass may have changed the references in the temporary list, so they are copied
        // back. Only the texture is assigned: replacing the whole entry would reset pivot and
        // rotation, which the list does not carry.
        for (const std::pair<FastPropertyName, TexEnvFile>& entry : texEnvFile.entries)
            texEnvs[entry.first].texture = entry.second.m_Texture;
        return; // floats and colours hold no references
    }
    TransferPropertyMap(floats, "m_Floats", transfer);
    TransferPropertyMap(colors, "m_Colors", transfer);
}

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Material::~Material()
{
    ReleaseProperties();
    // The link element lives inside this object, so it must leave the shader's user list before
    // the memory goes away.
    m_ShaderUserLink.RemoveFromList();
}

// Gives up the material's hold on the sheet. The pointer is cleared so that EnsurePropertiesExist
// builds a new one and a second call does nothing.
void Material::ReleaseProperties()
{
    if (m_Properties != nullptr)
        m_Properties->Release();
    m_Properties = nullptr;
}

// The saved data may just have been replaced, so a sheet built from the old data is stale. Nothing
// is rebuilt here; the next access does that, and BuildProperties then links the material to its
// shader again.
void Material::AfterLoad(int)
{
    ReleaseProperties();
    m_ShaderUserLink.RemoveFromList();
}

void Material::ResetDefaults()
{
    // Used for its effect of dropping the sheet and the user link before the saved maps are
    // emptied.
    AfterLoad(0);
    m_SavedProperties = SavedProperties();
    Shader* shader = GetShader();
    // The saved maps are filled before the build below, which reads them. A shader without a
    // parsed form or default sheet leaves them empty.
    if (shader != nullptr && shader->GetShaderLangShader() != nullptr &&
        shader->GetShaderLangShader()->GetDefaultProperties() != nullptr)
        AddNewShaderProperties(*shader->GetShaderLangShader()->GetDefaultProperties());
    BuildProperties();
}

// Reports 172 while no sheet exists, and that plus the sheet's own size afterwards. Asking does
// not build the sheet.
int Material::GetRuntimeMemorySize() const
{
    return kBaseRuntimeMemorySize + (m_Properties != nullptr ? m_Properties->GetMemorySize() : 0);
}

Shader* Material::GetShader()
{
    if (Shader* shader = m_Shader.Resolve())
        return shader;
    // This can be null too, which is why callers test the result.
    return Shader::GetDefault();
}

// The reference is only good while the material keeps this sheet. BuildProperties, AfterLoad,
// SetShader with a shader and CopyPropertiesFromMaterial all release it, so fetch it again after
// them.
ShaderLang::PropertySheet& Material::GetProperties()
{
    EnsurePropertiesExist();
    return *m_Properties;
}

void Material::BuildProperties()
{
    ReleaseProperties();
    Shader* shader = GetShader();
    // Bit 31 shields a custom queue from the shader's. SetCustomRenderQueue(3000) stores
    // 0x80000BB8, which stays untouched here; without the bit the shader's queue, or 2000 when
    // there is no shader, is taken.
    if (!HasCustomRenderQueue())
        m_RenderQueue = static_cast<uint32_t>(shader != nullptr ? shader->GetQueue() : kDefaultQueue);
    m_Properties = shader != nullptr ? shader->CreatePropertySheet() : nullptr;
    // A shader whose parse is pending has no defaults yet; the sheet starts empty.
    if (m_Properties == nullptr)
        m_Properties = new ShaderLang::PropertySheet();
    m_Properties->SetOwner(this);
    ApplySavedProperties();
    // Resolves m_Shader directly instead of calling GetShader, so a material that merely falls
    // back to the default shader is not listed among that shader's users.
    if (Shader* own = m_Shader.Resolve())
        own->AddUser(m_ShaderUserLink);
}

// Needs an existing sheet. Only names the sheet already holds are overwritten; a saved value the
// current shader does not declare stays in the saved maps, ready for a shader that does. Each kind
// is gathered first and set afterwards, so the sheet is not modified while its own containers are
// being iterated.
void Material::ApplySavedProperties()
{
    ShaderLang::PropertySheet& sheet = *m_Properties;
    std::vector<std::pair<FastPropertyName, float>> floats;
    for (const std::pair<const FastPropertyName, float>& entry : sheet.GetFloats())
    {
        const auto saved = m_SavedProperties.floats.find(entry.first);
        if (saved != m_SavedProperties.floats.end())
            floats.emplace_back(entry.first, saved->second);
    }
    for (const std::pair<FastPropertyName, float>& entry : floats)
        sheet.SetFloat(entry.first, entry.second);

    const bool linear = IsLinear();
    std::vector<std::pair<FastPropertyName, Vector4f>> vectors;
    for (const std::pair<const FastPropertyName, Vector4f>& entry : sheet.GetVectors())
    {
        const auto saved = m_SavedProperties.colors.find(entry.first);
        if (saved == m_SavedProperties.colors.end())
            continue;
        const ColorRGBAf& c = saved->second;
        // Saved colours are kept unconverted, and conversion happens on the way into the sheet.
        // IsColor separates real colours from plain vectors, which share the same map and must
        // keep their numbers.
        vectors.emplace_back(entry.first, linear && sheet.IsColor(entry.first) ? ToLinear(c)
                                                                               : Vector4f(c.r, c.g, c.b, c.a));
    }
    for (const std::pair<FastPropertyName, Vector4f>& entry : vectors)
        sheet.SetVector(entry.first, entry.second);

    std::vector<FastPropertyName> textures;
    for (const auto& entry : sheet.GetTexEnvs())
        if (m_SavedProperties.texEnvs.count(entry.first) != 0)
            textures.push_back(entry.first);
    for (FastPropertyName name : textures)
    {
        // The name was checked against this map just above, so the subscript finds an entry and
        // does not add one.
        const SavedTexEnv& saved = m_SavedProperties.texEnvs[name];
        sheet.SetTextureWithPlacement(name, saved.texture.Resolve(), saved.scale.x, saved.scale.y,
                                      saved.offset.x, saved.offset.y, saved.pivot.x, saved.pivot.y, saved.rotation);
    }
}

// Relies on emplace leaving existing entries alone: values already saved survive a shader change,
// and only missing names receive the new shader's defaults.
void Material::AddNewShaderProperties(const ShaderLang::PropertySheet& defaults)
{
    for (const std::pair<const FastPropertyName, float>& entry : defaults.GetFloats())
        m_SavedProperties.floats.emplace(entry.first, entry.second);

    for (const std::pair<const FastPropertyName, Vector4f>& entry : defaults.GetVectors())
    {
        // The "_ST" and "_TexelSize" companions belong to their textures and are not saved.
        bool companion = false;
        // Companions are recognised by address, not by name: the texture entry points at the very
        // vector stored in the sheet. The outer loop must therefore bind to the stored pair by
        // reference, since a copy would have another address and never match.
        for (const auto& texEntry : defaults.GetTexEnvs())
            if (texEntry.second.scaleOffset == &entry.second || texEntry.second.texelSize == &entry.second)
                companion = true;
        if (!companion)
            m_SavedProperties.colors.emplace(entry.first,
                                             ColorRGBAf(entry.second.x, entry.second.y, entry.second.z, entry.second.w));
    }

    for (const auto& entry : defaults.GetTexEnvs())
    {
        // Without a texture environment there is no matrix to take scale and offset from, so
        // nothing is saved for the name.
        if (m_SavedProperties.texEnvs.count(entry.first) != 0 || entry.second.texEnv == nullptr)
            continue;
        // Elements 0 and 5 are the diagonal scale, 12 and 13 the translation. A default with scale
        // (2, 3) and offset (0.5, 0) has matrix[0] = 2, matrix[5] = 3, matrix[12] = 0.5 and
        // matrix[13] = 0.
        const Matrix4x4f& matrix = entry.second.texEnv->GetMatrix();
        SavedTexEnv saved;
        saved.scale = Vector2f(matrix[0], matrix[5]);
        saved.offset = Vector2f(matrix[12], matrix[13]);
        m_SavedProperties.texEnvs.emplace(entry.first, saved);
    }
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsurePropertiesExist();
    return m_Properties->HasProperty(name);
}

// Reads the sheet, so shader defaults and values that are not saved are seen too. An unknown name
// gives 0, which HasProperty can tell apart from a real 0.
float Material::GetFloat(FastPropertyName name)
{
    EnsurePropertiesExist();
    const float* value = m_Properties->FindFloat(name);
    return value != nullptr ? *value : 0.0f;
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsurePropertiesExist();
    const Vector4f* value = m_Properties->FindVector(name);
    if (value == nullptr)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // Undoes the conversion done when the colour entered the sheet, so callers work with gamma
    // values in either colour space. Alpha is passed through unconverted.
    if (IsLinear() && m_Properties->IsColor(name))
        return ColorRGBAf(LinearToGammaSpace(value->x), LinearToGammaSpace(value->y), LinearToGammaSpace(value->z),
                          value->w);
    return ColorRGBAf(value->x, value->y, value->z, value->w);
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    EnsurePropertiesExist();
    const Matrix4x4f* value = m_Properties->FindMatrix(name);
    return value != nullptr ? *value : Matrix4x4f();
}

SavedTexEnv* Material::FindSavedTexEnv(FastPropertyName name)
{
    const auto saved = m_SavedProperties.texEnvs.find(name);
    return saved != m_SavedProperties.texEnvs.end() ? &saved->second : nullptr;
}

// Unlike the scale, offset and pivot getters, this reads the saved entry and not the sheet. A
// texture set under a name that is not saved reaches the sheet but is not returned here.
Texture* Material::GetTexture(FastPropertyName name)
{
    EnsurePropertiesExist();
    SavedTexEnv* saved = FindSavedTexEnv(name);
    return saved != nullptr ? saved->texture.Resolve() : nullptr;
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    EnsurePropertiesExist();
    const ShaderLang::TexEnv* texEnv = m_Properties->FindTexEnv(name);
    // An unknown texture reports the neutral placement: scale 1, and in the offset getter 0.
    if (texEnv == nullptr)
        return Vector2f(1.0f, 1.0f);
    return Vector2f(texEnv->GetComponent(ShaderLang::TexEnv::kScaleX), texEnv->GetComponent(ShaderLang::TexEnv::kScaleY));
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    EnsurePropertiesExist();
    const ShaderLang::TexEnv* texEnv = m_Properties->FindTexEnv(name);
    if (texEnv == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(texEnv->GetComponent(ShaderLang::TexEnv::kOffsetX),
                    texEnv->GetComponent(ShaderLang::TexEnv::kOffsetY));
}

Vector2f Material::GetTexturePivot(FastPropertyName name)
{
    EnsurePropertiesExist();
    const ShaderLang::TexEnv* texEnv = m_Properties->FindTexEnv(name);
    if (texEnv == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(texEnv->GetComponent(ShaderLang::TexEnv::kPivotX), texEnv->GetComponent(ShaderLang::TexEnv::kPivotY));
}

std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue)
{
    EnsurePropertiesExist();
    // Only the material's own shader is asked. When it does not resolve, the default shader's tags
    // are not used and the caller's default is returned.
    const Shader* shader = m_Shader.Resolve();
    if (shader == nullptr || shader->GetShaderLangShader() == nullptr)
        return defaultValue;
    const int value = shader->GetShaderLangShader()->GetTag(ShaderLang::GetTagID(tag), currentSubShaderOnly);
    // -1 is the answer for a tag the shader does not have.
    return value != -1 ? ShaderLang::GetTagName(value) : defaultValue;
}

// Counts the valid passes of the first subshader only, and gives 0 when there is no shader, no
// parsed form or no subshader.
int Material::GetPassCount()
{
    EnsurePropertiesExist();
    const Shader* shader = GetShader();
    const ShaderLang::IntShader* intShader = shader != nullptr ? shader->GetShaderLangShader() : nullptr;
    const ShaderLang::SubShader* first = intShader != nullptr ? intShader->GetSubShader(0) : nullptr;
    return first != nullptr ? first->GetValidPassCount() : 0;
}

// The pattern of the setters below: an existing saved entry is updated, the sheet in any case. A
// value under a name that is not saved lives only as long as the current sheet and is lost when it
// is rebuilt.
void Material::SetFloat(FastPropertyName name, float value)
{
    EnsurePropertiesExist();
    const auto saved = m_SavedProperties.floats.find(name);
    if (saved != m_SavedProperties.floats.end())
        saved->second = value;
    m_Properties->SetFloat(name, value);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    EnsurePropertiesExist();
    const auto saved = m_SavedProperties.colors.find(name);
    // The saved copy takes the colour as given; only the sheet's copy is converted. Saving the
    // converted value would convert it a second time at the next build.
    if (saved != m_SavedProperties.colors.end())
        saved->second = color;
    if (IsLinear() && m_Properties->IsColor(name))
        m_Properties->SetVector(name, ToLinear(color));
    else
        m_Properties->SetVector(name, Vector4f(color.r, color.g, color.b, color.a));
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    EnsurePropertiesExist();
    const auto saved = m_SavedProperties.colors.find(name);
    if (saved != m_SavedProperties.colors.end())
    {
        float* channels[4] = {&saved->second.r, &saved->second.g, &saved->second.b, &saved->second.a};
        if (component >= 0 && component < 4)
            *channels[component] = value;
    }
    // Components 0 to 2 are converted, while 3, the alpha, is not. This comes after the saved
    // channel was written, so that one keeps the caller's value.
    if (IsLinear() && m_Properties->IsColor(name) && component >= 0 && component < 3)
        value = GammaToLinearSpace(value);
    m_Properties->SetVectorComponent(name, component, value);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    EnsurePropertiesExist();
    if (SavedTexEnv* saved = FindSavedTexEnv(name))
        saved->texture = texture;
    m_Properties->SetTexture(name, texture);
}

void Material::SetTextureScale(FastPropertyName name, float x, float y)
{
    EnsurePropertiesExist();
    if (SavedTexEnv* saved = FindSavedTexEnv(name))
        saved->scale = Vector2f(x, y);
    m_Properties->SetTextureScale(name, x, y);
}

void Material::SetTextureOffset(FastPropertyName name, float x, float y)
{
    EnsurePropertiesExist();
    if (SavedTexEnv* saved = FindSavedTexEnv(name))
        saved->offset = Vector2f(x, y);
    m_Properties->SetTextureOffset(name, x, y);
}

void Material::SetTextureRotation(FastPropertyName name, float degrees)
{
    EnsurePropertiesExist();
    if (SavedTexEnv* saved = FindSavedTexEnv(name))
        saved->rotation = degrees;
    m_Properties->SetTextureRotation(name, degrees);
}

void Material::SetTexEnvComponent(FastPropertyName name, int index, float value)
{
    EnsurePropertiesExist();
    if (SavedTexEnv* saved = FindSavedTexEnv(name))
    {
        SavedTexEnv& env = *saved;
        // The order is the meaning of index and has to agree with the component numbering of
        // TexEnv: index 2 changes offset.x, index 6 the rotation. An index out of range leaves the
        // saved entry alone.
        float* components[ShaderLang::TexEnv::kComponentCount] = {&env.scale.x, &env.scale.y, &env.offset.x,
                                                                   &env.offset.y, &env.pivot.x, &env.pivot.y,
                                                                   &env.rotation};
        if (index >= 0 && index < ShaderLang::TexEnv::kComponentCount)
            *components[index] = value;
    }
    m_Properties->SetTexEnvComponent(name, index, value);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsurePropertiesExist();
    m_Properties->SetMatrix(name, matrix.m_Data);
}

void Material::SetShader(Shader* shader)
{
    // Must come before m_Shader changes, since the link belongs to the old shader's user list.
    // BuildProperties adds it to the new one.
    m_ShaderUserLink.RemoveFromList();
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        if (!HasCustomRenderQueue())
        {
            // With no shader of its own the material takes the default shader's queue, or 2000 if
            // there is none, because GetShader will fall back to that shader.
            Shader* defaultShader = Shader::GetDefault();
            m_RenderQueue = static_cast<uint32_t>(defaultShader != nullptr ? defaultShader->GetQueue() : kDefaultQueue);
        }
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    const ShaderLang::IntShader* intShader = shader->GetShaderLangShader();
    // Adds missing names before the build, so that the new sheet is overlaid from complete saved
    // maps.
    if (intShader != nullptr && intShader->GetDefaultProperties() != nullptr)
        AddNewShaderProperties(*intShader->GetDefaultProperties());
    BuildProperties();
}

void Material::SetQueueFromShader(int queue)
{
    if (!HasCustomRenderQueue())
        m_RenderQueue = static_cast<uint32_t>(queue);
}

const ChannelAssigns* Material::SetPass(int passIndex, int subShaderIndex)
{
    Shader* shader = GetShader();
    EnsurePropertiesExist();
    // ApplyPass takes the subshader index first, the reverse of this method's parameter order.
    return shader != nullptr ? shader->ApplyPass(subShaderIndex, passIndex, m_Properties) : nullptr;
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    if (shader == nullptr)
        return nullptr;
    // Compared by instance ID, which needs no resolving of m_Shader. Another shader is applied
    // with this material's sheet, and m_Shader stays as it is.
    if (shader->GetInstanceID() == m_Shader.GetInstanceID())
        return SetPass(passIndex, subShaderIndex);
    EnsurePropertiesExist();
    return shader->ApplyPass(subShaderIndex, passIndex, m_Properties);
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    // Releasing our sheet first would free the one we are about to copy.
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    // The other material may not have been used yet, so its sheet is built before being copied.
    other.EnsurePropertiesExist();
    ReleaseProperties();
    // Copied from the other sheet instead of being rebuilt, because the saved maps have no place
    // for values such as matrices. The new sheet must then be given this material as its owner.
    // The shader itself is not taken over, so the queue below comes from this material's shader.
    m_Properties = new ShaderLang::PropertySheet(*other.m_Properties);
    m_Properties->SetOwner(this);
    if (!HasCustomRenderQueue())
    {
        Shader* shader = GetShader();
        m_RenderQueue = static_cast<uint32_t>(shader != nullptr ? shader->GetQueue() : kDefaultQueue);
    }
}

Material* Material::NewMaterial(int hideFlags)
{
    Material* material =
        static_cast<Material*>(CreateObjectOfClass(GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->ResetDefaults();
    // ResetDefaults has just built a sheet for the default shader and the callers are about to
    // assign another one. Dropping it here makes sure no sheet of the wrong shader remains.
    material->AfterLoad(0);
    material->SetHideFlags(hideFlags);
    return material;
}

Material* Material::CreateMaterialFromShader(Shader* shader, int hideFlags)
{
    Material* material = NewMaterial(hideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->m_Shader = PPtr<Shader>(shader);
    const ShaderLang::IntShader* intShader = shader != nullptr ? shader->GetShaderLangShader() : nullptr;
    if (intShader != nullptr && intShader->GetDefaultProperties() != nullptr)
        material->AddNewShaderProperties(*intShader->GetDefaultProperties());
    // Comes last because it reads both the shader reference and the saved maps set above.
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromText(const char* text, int hideFlags)
{
    Shader* shader =
        static_cast<Shader*>(CreateObjectOfClass(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr)
        return nullptr;
    shader->SetHideFlags(hideFlags);
    // The script is set before the material is created, since CreateMaterialFromShader looks for
    // the shader's default properties. Null text counts as an empty script.
    shader->SetScript(std::string_view(text != nullptr ? text : ""));
    return CreateMaterialFromShader(shader, hideFlags);
}

Material* Material::CreateCopy(Material& source, int hideFlags)
{
    Material* material = NewMaterial(hideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    SavedProperties& saved = material->m_SavedProperties;
    saved.texEnvs.insert(source.m_SavedProperties.texEnvs.begin(), source.m_SavedProperties.texEnvs.end());
    saved.floats.insert(source.m_SavedProperties.floats.begin(), source.m_SavedProperties.floats.end());
    saved.colors.insert(source.m_SavedProperties.colors.begin(), source.m_SavedProperties.colors.end());
    material->BuildProperties();
    return material;
}

Material* Material::GetInstantiated(Material* material, Object* owner, bool allowInEditMode)
{
    if (material == nullptr)
        material = GetBuiltinMaterial("Default-Diffuse.mat");
    if (material == nullptr)
        return nullptr;
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    // Makes repeated calls cheap: for an owner with ID 42 the first call returns a copy with
    // m_Owner 42, and passing that copy in again returns it unchanged. Without an owner the ID is
    // 0, which matches a material that belongs to nobody.
    if (material->m_Owner == ownerID)
        return material;
    // Only a message; the copy is still made.
    if (!allowInEditMode && !IsWorldPlaying())
        LogMessage("Instantiating material due to calling renderer.material during edit mode. This will leak "
                   "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                   0, __FILE__, __LINE__, kLogModeError, ownerID);

    Material* copy = nullptr;
    // A procedural material needs its own clone function, as a plain Material object would lack
    // the derived part.
    if (material->GetClassID() == ProceduralMaterial::GetClassIDStatic())
        copy = ProceduralMaterial::Clone(static_cast<const ProceduralMaterial&>(*material));
    else
        copy = static_cast<Material*>(CreateObjectOfClass(GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = ownerID;
    // Copying the live sheet keeps values set at run time. If the source has none yet, the copy
    // builds its own on first use.
    if (material->m_Properties != nullptr)
    {
        copy->m_Properties = new ShaderLang::PropertySheet(*material->m_Properties);
        copy->m_Properties->SetOwner(copy);
    }
    // Copied whole, including the custom bit, so a custom queue carries over to the instance.
    copy->m_RenderQueue = material->m_RenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    // With a copied sheet, EnsurePropertiesExist sees nothing to build and BuildProperties does
    // not run, so the user link has to be made here.
    if (Shader* shader = copy->m_Shader.Resolve())
        shader->AddUser(copy->m_ShaderUserLink);
    return copy;
}

Material* Material::GetDefaultMaterial()
{
    // Remembered by instance ID and not by pointer: if the object has been destroyed, the lookup
    // finds nothing and a new one is created in place of a dangling pointer.
    if (Object* existing = FindObjectByInstanceId(s_DefaultMaterialID))
        return static_cast<Material*>(existing);
    Material* material =
        static_cast<Material*>(CreateObjectOfClass(GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->ResetDefaults();
    material->SetHideFlags(kHideFlagsBuiltin);
    s_DefaultMaterialID = material->GetInstanceID();
    return material;
}

// The sheet, owner and render queue are not written. After loading, the first build recreates the
// sheet and takes the queue from the shader.
template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

// Stands after the Transfer bodies, which are templates defined in this source file and not in the
// header.
IMPLEMENT_OBJECT_SERIALIZE(Material)
} // namespace Tovak

void RegisterMaterialClass()
{
    // Hands over the registration function of NamedObject, the base class, together with the
    // material type.
    RegisterClassAfterBase<Tovak::Material>(&RegisterNamedObjectClass, false);
}

void RegisterMaterialCallbacks()
{
    RegisterClassCallbacks(Tovak::Material::GetClassIDStatic(), &RegisterMaterialClass, nullptr, nullptr);
}
