/*
 * Turns shader text into a runtime shader and keeps every Shader object pointing at its own
 * result, at the one shared default, or at null while a parse is pending. Text goes through Parse,
 * which builds and swaps the runtime shader, and then PostParse, which prepares it and finds the
 * shadow passes; the two belong together in that order. Ownership is decided by comparing m_Shader
 * with the shared default pointer. That default must exist before a loading thread creates
 * shaders, since those only copy the pointer and leave parsing to the main thread.
 */
#include "Runtime/Shaders/Shader.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderBuilder.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace
{
constexpr int kHideFlagsBuiltin = 13;
constexpr int kDefaultShaderErrorLine = 535;

// One subshader that paints everything magenta; it needs nothing of the device.
const char kDefaultShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { "
    "constantColor (1,0,1,1) combine constant }}}\t \n}";

ShaderLang::IntShader* s_SharedDefaultShader = nullptr;
// An ID rather than a pointer: once the object is destroyed, the lookup in GetDefault finds
// nothing and a new one is made.
int s_DefaultShaderObjectID = 0;

// Saves and restores CurrentShaderName, because the default may be needed while another shader's
// name is still in use.
void BuildSharedDefault()
{
    ShaderLang::InitShaderLang();
    const std::string savedName = CurrentShaderName;
    ShaderErrors errors;
    std::unique_ptr<ShaderLang::ParserShader> parsed;
    // The size leaves out the terminating null of the array.
    s_SharedDefaultShader = ShaderLang::CreateShaderFromText(kDefaultShaderText, sizeof(kDefaultShaderText) - 1, parsed,
                                                             errors, Shader::GetRendererType());
    if (errors.HasErrors())
        LogMessage("Default Shader has errors! Something is wrong.", 0, "Shader", kDefaultShaderErrorLine,
                   kLogModeError);
    CurrentShaderName = savedName;
}

// Searches subshaders and their passes in order and returns the first match. Tags map a name ID to
// a value ID, so the value is turned back into text and compared without regard to case:
// "ShadowCaster" matches "SHADOWCASTER".
ShaderLang::Pass* FindPassWithLightMode(const ShaderLang::IntShader& shader, const char* lightMode)
{
    const int tagID = ShaderLang::GetTagID("LIGHTMODE");
    for (int s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        const ShaderLang::SubShader& subShader = *shader.GetSubShader(s);
        for (int p = 0; p < subShader.GetTotalPassCount(); ++p)
        {
            ShaderLang::Pass* pass = subShader.GetPass(p);
            const std::map<int, int>::const_iterator it = pass->GetTags().find(tagID);
            if (it != pass->GetTags().end() && CompareIgnoreCase(ShaderLang::GetTagName(it->second), lightMode) == 0)
                return pass;
        }
    }
    return nullptr;
}

// Returns a separate list, so callers can parse while walking it; shaders created meanwhile are
// not in it.
std::vector<Shader*> LoadedShaders()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Shader::GetClassIDStatic(), &objects, false);
    std::vector<Shader*> shaders;
    shaders.reserve(objects.size());
    for (Object* object : objects)
        shaders.push_back(static_cast<Shader*>(object));
    return shaders;
}
} // namespace

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ShaderName(LabelledAllocator<char>(kMemSTL))
{
    // The loading thread never parses: the library's parse state is process-wide.
    const bool loadingThread = mode == kCreateObjectFromNonMainThread;
    if (s_SharedDefaultShader == nullptr && !loadingThread)
        BuildSharedDefault();
    // On the loading thread this is just a copy of the pointer, and PostParse is left out because
    // it works on the shared object.
    m_Shader = s_SharedDefaultShader;
    if (!loadingThread)
        PostParse();
}

Shader::~Shader()
{
    DestroyOwnShader();
    // A persistent shader stays listed by name; the mapper's Find skips the entry while its
    // pointer does not resolve.
    if (!IsPersistent())
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            mapper->RemoveShader(this);
    m_Users.Clear();
}

void Shader::DestroyOwnShader()
{
    // The pointer comparison is the only ownership test, so m_Shader must never keep an old shared
    // default after that one has been replaced or deleted.
    if (m_Shader != s_SharedDefaultShader)
        delete m_Shader;
    // Cleared at once: a lookup of this shader while its text is built must not find it.
    m_Shader = nullptr;
    // Both passes belong to the runtime shader just dropped and would dangle.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

void Shader::AfterLoadOnLoadingThread()
{
    // Only a shader still without a runtime shader of its own is marked for parsing. If no default
    // has been built, both pointers are null and the test still lets it through.
    if (m_Shader != s_SharedDefaultShader)
        return;
    m_Shader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_ParsePending = true;
}

void Shader::AfterLoad(int)
{
    Parse(std::string_view(m_Script.data(), m_Script.size()));
    PostParse();
}

bool Shader::SetScript(std::string_view script)
{
    TextAsset::SetScript(script, false);
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(std::string_view(m_Script.data(), m_Script.size()));
    PostParse();
    return m_Shader != s_SharedDefaultShader;
}

// The old runtime shader goes first, then the new one is built, so m_Shader is null during the
// build. Callers follow up with PostParse, which finds the shadow passes again.
void Shader::Parse(std::string_view text)
{
    // Cleared before the build, so that a lookup of this shader from within it does not start a
    // second parse.
    m_ParsePending = false;
    DestroyOwnShader();
    ShaderErrors errors;
    std::unique_ptr<ShaderLang::ParserShader> parsed;
    ShaderLang::IntShader* built =
        ShaderLang::CreateShaderFromText(text.data(), text.size(), parsed, errors, GetRendererType());
    // The parse result is needed only for building and is freed here.
    parsed.reset();
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // Copied even when nothing was built, so an unsupported shader keeps the name from its text,
    // also for the message below.
    m_ShaderName.assign(CurrentShaderName.data(), CurrentShaderName.size());
    if (built == nullptr)
    {
        ConsolePrintf("Unsupported: %s\n", m_ShaderName.c_str());
        built = GetSharedDefaultShader();
    }
    m_Shader = built;
}

void Shader::PostParse()
{
    if (m_Shader == nullptr)
        return;
    // Runs for the shared default too, since m_Shader may point at it.
    m_Shader->PostLoad();
    m_ShadowCasterPass = FindPassWithLightMode(*m_Shader, "SHADOWCASTER");
    m_ShadowCollectorPass = FindPassWithLightMode(*m_Shader, "SHADOWCOLLECTOR");
}

bool Shader::IsSupported() const
{
    // True as well while a parse is pending, because null differs from a default that has been
    // built.
    return m_Shader != s_SharedDefaultShader;
}

ShaderLang::PropertySheet* Shader::CreatePropertySheet() const
{
    return m_Shader != nullptr ? m_Shader->CreatePropertySheet() : nullptr;
}

// Each level is checked before the next, so a bad subshader or pass index ends in null and nothing
// is applied.
const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, const ShaderLang::PropertySheet* sheet)
{
    if (m_Shader == nullptr)
        return nullptr;
    const ShaderLang::SubShader* subShader = m_Shader->GetSubShader(subShaderIndex);
    ShaderLang::Pass* pass = subShader != nullptr ? subShader->GetPass(passIndex) : nullptr;
    return pass != nullptr ? pass->ApplyPass(sheet) : nullptr;
}

int Shader::GetFirstSubShaderPassCount() const
{
    const ShaderLang::SubShader* first = m_Shader != nullptr ? m_Shader->GetSubShader(0) : nullptr;
    return first != nullptr ? first->GetValidPassCount() : 0;
}

int Shader::FindSubShaderWithTag(int tagID, int valueID) const
{
    return m_Shader != nullptr ? m_Shader->FindSubShaderWithTag(tagID, valueID) : -1;
}

// Without a runtime shader the library's default queue stands in, so materials get a usable number
// at any time.
int Shader::GetQueue() const
{
    return m_Shader != nullptr ? m_Shader->GetQueue() : ShaderLang::IntShader::kDefaultQueue;
}

int Shader::GetMaximumLOD() const
{
    return m_Shader != nullptr ? m_Shader->GetMaximumLOD() : -1;
}

void Shader::SetMaximumLOD(int lod)
{
    // An unchanged limit returns early and spares the materials a needless update.
    if (m_Shader == nullptr || m_Shader->GetMaximumLOD() == lod)
        return;
    // The limit is kept in the runtime shader, not in this object, so it does not carry over to
    // the one a later Parse builds.
    m_Shader->SetMaximumLOD(lod);
    RefreshUsersQueue();
}

int Shader::GetGlobalMaximumLOD()
{
    return ShaderLang::GetGlobalMaximumLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == ShaderLang::GetGlobalMaximumLOD())
        return;
    // Stored before the loop, so that PostLoad of each shader runs under the new limit.
    ShaderLang::SetGlobalMaximumLOD(lod);
    for (Shader* shader : LoadedShaders())
    {
        // A shader waiting for its parse gets its PostLoad from PostParse later.
        if (shader->m_Shader == nullptr)
            continue;
        // The queue is read after PostLoad, which may have settled on another subshader.
        shader->m_Shader->PostLoad();
        shader->RefreshUsersQueue();
    }
}

void Shader::RefreshUsersQueue()
{
    const int queue = GetQueue();
    for (Tovak::Material* material : m_Users)
        material->SetQueueFromShader(queue);
}

// The object is never given a text; it is pointed directly at the shared default. Returns null if
// the object cannot be created.
Shader* Shader::GetDefault()
{
    if (Object* existing = FindObjectByInstanceId(s_DefaultShaderObjectID))
        return static_cast<Shader*>(existing);
    Shader* shader = static_cast<Shader*>(
        CreateObjectOfClass(GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr)
        return nullptr;
    shader->ResetDefaults();
    shader->m_Shader = GetSharedDefaultShader();
    shader->PostParse();
    shader->SetHideFlags(kHideFlagsBuiltin);
    s_DefaultShaderObjectID = shader->GetInstanceID();
    return shader;
}

ShaderLang::IntShader* Shader::GetSharedDefaultShader()
{
    if (s_SharedDefaultShader == nullptr)
        BuildSharedDefault();
    return s_SharedDefaultShader;
}

void Shader::InitializeSharedDefault()
{
    ShaderLang::InitShaderLang();
    GetSharedDefaultShader();
}

// Works in two passes. The first drops each runtime shader that is not the shared default and
// marks it pending; the second builds them from the stored texts. As all old ones are gone before
// the first build, a shader that looks up another by name gets a fresh one, parsed on demand, and
// never one from before the reload.
void Shader::ReloadAll()
{
    const std::vector<Shader*> shaders = LoadedShaders();
    for (Shader* shader : shaders)
    {
        if (shader->m_Shader == s_SharedDefaultShader)
            continue;
        shader->DestroyOwnShader();
        shader->m_ParsePending = true;
    }
    const int defaultID = s_DefaultShaderObjectID;
    for (Shader* shader : shaders)
    {
        // The default object has no text of its own to parse. A shader on the shared default, from
        // before or after a parse in this reload, keeps it.
        if (shader->GetInstanceID() == defaultID || shader->m_Shader == s_SharedDefaultShader)
            continue;
        shader->Parse(std::string_view(shader->m_Script.data(), shader->m_Script.size()));
        shader->PostParse();
    }
}

void Shader::Cleanup()
{
    // Shaders that outlive this must not take the shared default for one of their own later.
    for (Shader* shader : LoadedShaders())
    {
        if (shader->m_Shader != s_SharedDefaultShader)
            continue;
        shader->m_Shader = nullptr;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCollectorPass = nullptr;
    }
    delete s_SharedDefaultShader;
    // Null makes the next GetSharedDefaultShader build a new default, which also initializes the
    // library again.
    s_SharedDefaultShader = nullptr;
    ShaderLang::CleanupShaderLang();
}

int Shader::GetRendererType()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererOpenGLES20;
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the remap pass sees these references; reading and writing handle just the base class
    // data. The pointers are local, so values the pass puts into them are dropped.
    if constexpr (std::is_same_v<TransferFunction, RemapTransfer>)
    {
        // Reported so that dependency collection and unused-asset scans keep these shaders.
        std::vector<PPtr<Shader>> used;
        if (m_Shader != nullptr)
            for (int instanceID : m_Shader->GetUsedShaders())
                used.push_back(PPtr<Shader>::FromInstanceID(instanceID));
        transfer.Transfer(used, "usedScriptsPPtrHack");
        if (m_Shader != nullptr && !m_Shader->GetFallbackName().empty())
        {
            ScriptMapper* mapper = GetScriptMapperPtr();
            // The runtime shader knows its fallback by name only, so it is looked up here; without
            // a mapper a null pointer is reported.
            PPtr<Shader> fallback(mapper != nullptr ? mapper->FindShader(m_Shader->GetFallbackName()) : nullptr);
            transfer.Transfer(fallback, "m_Fallback");
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Shader)

CGProgram::CGProgram(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_Source(LabelledAllocator<char>(kMemSTL)), m_ClassName(LabelledAllocator<char>(kMemSTL))
{
}

template <class TransferFunction>
void CGProgram::Transfer(TransferFunction& transfer)
{
    // The two strings declared by this class are not serialized; only the base class data is.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(CGProgram)

Shader* DereferenceShaderPPtr(int instanceID)
{
    return PPtrToObject<Shader>(instanceID);
}

void RegisterShaderClass()
{
    // The base class registration is passed along because TextAsset has to be registered before a
    // class derived from it.
    RegisterClassAfterBase<Shader>(&RegisterTextAssetClass, false);
}

void RegisterShaderCallbacks()
{
    RegisterClassCallbacks(Shader::GetClassIDStatic(), &RegisterShaderClass, nullptr, nullptr);
}

void RegisterCGProgramClass()
{
    RegisterClassAfterBase<CGProgram>(&RegisterTextAssetClass, false);
}

void RegisterCGProgramCallbacks()
{
    RegisterClassCallbacks(CGProgram::GetClassIDStatic(), &RegisterCGProgramClass, nullptr, nullptr);
}
