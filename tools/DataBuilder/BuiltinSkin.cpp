/*
 * Makes the built-in GUI skin with its script and background textures, along with further built-in
 * scripts and a warning icon. Rows of the resource table decide which textures exist and which
 * local ID each object gets. Pixels are painted here, while a managed helper class fills in the
 * skin object: it is given each texture under its file name first and the skin instance
 * afterwards. Objects that belong in the resource file are listed with their local IDs and
 * assigned in the object store. The skin class owns what it creates until it is released, also
 * when creation stops halfway.
 */
#include "tools/DataBuilder/BuiltinSkin.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "tools/DataBuilder/BuilderObjectStore.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace
{
// Texture rows whose names begin with this prefix become skin backgrounds; the rest of the name is
// the file name given to the managed helper.
constexpr const char* kSkinTextureFolder = "GameSkin/";
constexpr const char* kSkinObjectRow = "GameSkin/GameSkin.guiskin";
constexpr const char* kSkinScriptRow = "GUISkin";
constexpr const char* kSkinObjectName = "GameSkin";
constexpr const char* kDialogScriptRow = "UserAuthorizationDialog";
constexpr const char* kTerrainScriptRow = "Terrain";
constexpr const char* kWarningSignRow = "WarningSign.psd";
constexpr int kWarningSignSize = 32;
constexpr const char* kEngineAssembly = "TovakEngine.dll";
constexpr int kBackgroundSize = 16;
// The skin object's table row is looked up under this class ID, as the skin is held as a
// MonoBehaviour.
constexpr int kMonoBehaviourClassID = 114;

// The build's Data folder, which holds Managed/ with the engine assembly and the class library.
std::string BuildDataFolder()
{
    return TOVAK_BUILDER_DATA_DIR;
}

// Starts Mono at most once per process and remembers the outcome: -1 is untried, 0 failed, 1
// running. A failed start is not repeated, but every later call reports the error again. A root
// domain that already exists counts as started.
bool StartScriptRuntime(std::string& error)
{
    static int started = -1;
    if (started < 0)
    {
        const std::string managed = BuildDataFolder() + "/Managed";
        started = mono_get_root_domain() != nullptr || InitializeMonoRuntime({managed}, managed) ? 1 : 0;
    }
    if (started == 0)
        error = "the script runtime did not start on " + BuildDataFolder() + "/Managed";
    return started == 1;
}

// A rounded grey panel with a lighter rim; the level and the rim differ by state so each look
// can be told apart.
void PaintPanel(Texture2D& texture, uint8_t level, uint8_t rim)
{
    uint8_t* pixels = texture.GetRawImageData();
    const float radius = 4.0f;
    for (int y = 0; y < kBackgroundSize; ++y)
        for (int x = 0; x < kBackgroundSize; ++x)
        {
            // The nearest point of the inner square that lies one radius inside the border. In the
            // middle that is the pixel itself, so the distance is 0; near a corner the distance
            // grows radially, which rounds it.
            const float cx = std::clamp(static_cast<float>(x) + 0.5f, radius, kBackgroundSize - radius);
            const float cy = std::clamp(static_cast<float>(y) + 0.5f, radius, kBackgroundSize - radius);
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // Fades the alpha over the last pixel of the radius. Pixel (0, 0) is 4.95 away and
            // gets 0; pixel (1, 1) is 3.54 away and gets 0.46, stored as 118.
            const float coverage = std::clamp(radius - distance, 0.0f, 1.0f);
            const bool edge = distance > radius - 1.5f || x == 0 || y == 0 || x == kBackgroundSize - 1 ||
                              y == kBackgroundSize - 1;
            uint8_t* pixel = pixels + (y * kBackgroundSize + x) * 4;
            const uint8_t grey = edge ? rim : level;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = static_cast<uint8_t>(std::lround(coverage * 255.0f));
        }
}

// The panel's grey by the picture's state words.
void PanelLevels(const std::string& fileName, uint8_t& level, uint8_t& rim)
{
    level = 72;
    if (fileName.find("hover") != std::string::npos || fileName.find("humb hover") != std::string::npos)
        level = 96;
    if (fileName.find("active") != std::string::npos)
        level = 48;
    // The leading space keeps names such as "button" from matching.
    if (fileName.find(" on") != std::string::npos)
        level = static_cast<uint8_t>(level + 40);
    if (fileName.find("thumb") != std::string::npos)
        level = static_cast<uint8_t>(level + 24);
    // The highest level is 96 + 40 + 24 = 160, with a rim of 224; the cap at 255 matters only if
    // the steps above are raised.
    rim = static_cast<uint8_t>(std::min(255, level + 64));
}

// A yellow warning triangle with a dark exclamation mark on a clear background.
void PaintWarningSign(Texture2D& texture)
{
    uint8_t* pixels = texture.GetRawImageData();
    const int size = kWarningSignSize;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Row 0 is the bottom: the apex is at the top, the base two rows above the bottom.
            const float up = static_cast<float>(y) + 0.5f - 2.0f;
            const float fromCentre = std::fabs(static_cast<float>(x) + 0.5f - size * 0.5f);
            // The half width shrinks linearly with height. In row 2, up is 0.5 and the limit 15.1,
            // which covers 30 pixels; in row 28, up is 26.5 and the limit 0.8, which leaves two.
            const bool inside = up >= 0.0f && up <= size - 4.0f && fromCentre <= (size - 4.0f - up) * 0.55f;
            // Four columns wide, x from 14 to 17. Rows 9 and 10 stay yellow and separate the bar
            // from the dot.
            const bool bar = fromCentre <= 1.5f && y >= 11 && y <= 22;
            const bool dot = fromCentre <= 1.5f && y >= 6 && y <= 8;
            uint8_t* pixel = pixels + (y * size + x) * 4;
            if (!inside)
            {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
                continue;
            }
            const bool mark = bar || dot;
            pixel[0] = mark ? 40 : 250;
            pixel[1] = mark ? 32 : 204;
            pixel[2] = mark ? 16 : 32;
            pixel[3] = 255;
        }
}

// Calls a static method, found by name and argument count. A null result alone is not a failure,
// because a void method returns null as well: callers must also look at error, which therefore has
// to be empty beforehand. A managed exception is turned into error text.
MonoObject* Invoke(MonoClass* klass, const char* method, int arguments, void** values, std::string& error)
{
    MonoMethod* found = klass != nullptr ? mono_class_get_method_from_name(klass, method, arguments) : nullptr;
    if (found == nullptr)
    {
        error = std::string("the skin builder lacks ") + method;
        return nullptr;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, values, &exception);
    if (exception != nullptr)
    {
        MonoString* text = mono_object_to_string(exception, nullptr);
        error = std::string("the skin builder's ") + method + " failed: " +
                (text != nullptr ? ScriptingStringToUTF8(text) : std::string("(no text)"));
        return nullptr;
    }
    return result;
}
} // namespace

BuiltinSkin::~BuiltinSkin()
{
    Release();
}

// Destroys the skin before its script, then the other scripts and the textures, and the script
// manager last. Pointers are nulled and lists cleared, so a second call, such as the destructor's
// after an explicit release, does nothing. Object pointers taken from here earlier are dangling
// afterwards.
void BuiltinSkin::Release()
{
    if (m_Skin != nullptr)
        DestroySingleObject(m_Skin);
    m_Skin = nullptr;
    if (m_Script != nullptr)
        DestroySingleObject(m_Script);
    m_Script = nullptr;
    for (MonoScript* script : m_BuiltinScripts)
        DestroySingleObject(script);
    m_BuiltinScripts.clear();
    for (Texture2D* texture : m_Textures)
        DestroySingleObject(texture);
    m_Textures.clear();
    if (m_Manager != nullptr)
        DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    m_Objects.clear();
}

// Requires an empty error string, since its content is what tells a failed managed call from a
// void one. On false, the objects made so far stay in the members until Release.
bool BuiltinSkin::Create(const std::vector<BuiltinResourceRow>& rows, BuilderObjectStore& store,
                         const std::string& resourcePath, std::string& error)
{
    // The first row that matches both name and class, or null. The result points into rows, which
    // must stay unchanged meanwhile.
    auto find = [&](const std::string& name, int classID) {
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const BuiltinResourceRow& r) { return r.classID == classID && r.name == name; });
        return row != rows.end() ? &*row : nullptr;
    };
    const BuiltinResourceRow* scriptRow = find(kSkinScriptRow, MonoScript::GetClassIDStatic());
    const BuiltinResourceRow* skinRow = find(kSkinObjectRow, kMonoBehaviourClassID);
    // Only these two rows are mandatory; the dialog, terrain and warning sign rows are skipped
    // when absent.
    if (scriptRow == nullptr || skinRow == nullptr)
    {
        error = "the built-in skin needs the rows 'GUISkin' and 'GameSkin/GameSkin.guiskin' of the built-in resource table";
        return false;
    }
    // Must come before the script manager and the mono_domain_get call below, which need a running
    // runtime.
    if (!StartScriptRuntime(error))
        return false;

    // The engine assembly, loaded by a script manager of the builder's own, from the build's
    // Data folder; the application folder is put back for the rest of the build.
    const std::string previousFolder = GetApplicationBaseFolder();
    SetApplicationBaseFolder(BuildDataFolder());
    m_Manager = static_cast<MonoManager*>(
        CreateObjectOfClass(MonoManager::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
    if (m_Manager != nullptr)
    {
        m_Manager->SetAssemblyNames({kEngineAssembly});
        m_Manager->AfterLoad(0);
    }
    // Restored before the result is checked, so the failure path also leaves the caller's folder
    // in place.
    SetApplicationBaseFolder(previousFolder);
    if (m_Manager == nullptr || m_Manager->GetEngineImage() == nullptr)
    {
        error = "the engine assembly did not load from " + BuildDataFolder() + "/Managed";
        return false;
    }
    // The helper lives in an assembly of its own, opened in the current domain. Its class offers
    // the static methods AddTexture and Fill used below.
    MonoAssembly* builder = mono_domain_assembly_open(mono_domain_get(), TOVAK_SKIN_BUILDER_ASSEMBLY);
    MonoClass* skinBuilder =
        builder != nullptr ? mono_class_from_name(mono_assembly_get_image(builder), "TovakDataBuilder", "SkinBuilder")
                           : nullptr;
    if (skinBuilder == nullptr)
    {
        error = std::string("the skin builder did not load from ") + TOVAK_SKIN_BUILDER_ASSEMBLY;
        return false;
    }

    // Describes the managed GUISkin class. The names are set before AfterLoad, and the script
    // enters the script cache before an instance of that class is created further down.
    m_Script = static_cast<MonoScript*>(
        CreateObjectOfClass(MonoScript::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
    m_Script->ResetDefaults();
    m_Script->SetName(kSkinScriptRow);
    m_Script->SetClassName("GUISkin");
    m_Script->SetNameSpace("TovakEngine");
    m_Script->SetAssemblyName(kEngineAssembly);
    m_Script->AfterLoad(0);
    MonoScriptCache::Register(*m_Script);
    m_Objects.emplace_back(scriptRow->localID, m_Script);
    store.Assign(*m_Script, resourcePath, scriptRow->localID);

    for (const BuiltinResourceRow& row : rows)
    {
        // rfind with position 0 tests for the prefix only, so a row that merely contains the
        // folder name elsewhere is passed over.
        if (row.classID != Texture2D::GetClassIDStatic() || row.name.rfind(kSkinTextureFolder, 0) != 0)
            continue;
        Texture2D* texture = static_cast<Texture2D*>(
            CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
        {
            error = "cannot create a skin texture";
            return false;
        }
        texture->ResetDefaults();
        // Recorded straight after creation, so that a failure in any later step still leaves the
        // texture to Release.
        m_Textures.push_back(texture);
        const std::string fileName = row.name.substr(std::string(kSkinTextureFolder).size());
        if (!texture->InitTexture(kBackgroundSize, kBackgroundSize, kTexFormatRGBA32, 0, 1) ||
            texture->GetRawImageData() == nullptr)
        {
            error = "cannot create the skin texture '" + fileName + "'";
            return false;
        }
        // The object name drops the extension, while the managed helper below gets the full file
        // name: "box.png" is named "box" but added as "box.png".
        texture->SetName(std::filesystem::path(fileName).stem().string().c_str());
        uint8_t level = 0, rim = 0;
        PanelLevels(fileName, level, rim);
        PaintPanel(*texture, level, rim);
        m_Objects.emplace_back(row.localID, texture);
        store.Assign(*texture, resourcePath, row.localID);
        void* arguments[] = {CreateScriptingString(fileName.c_str()),
                             GetOrCreateScriptingWrapperOfType(texture, nullptr)};
        // AddTexture may return nothing, so only a null result together with an error text stops
        // the build.
        if (Invoke(skinBuilder, "AddTexture", 2, arguments, error) == nullptr && !error.empty())
            return false;
    }

    // The managed instance and its native object are two sides of one skin: Fill works on the
    // first, while the name, the local ID and the store use the second.
    MonoObject* instance = CreateScriptableObjectByName("GUISkin");
    m_Skin = instance != nullptr ? ScriptingObjectToObject<MonoBehaviour>(instance) : nullptr;
    if (m_Skin == nullptr)
    {
        error = "cannot create the built-in skin object";
        return false;
    }
    m_Skin->SetName(kSkinObjectName);
    void* arguments[] = {instance};
    // Comes after the texture loop, so every background has been handed over by then. The skin is
    // listed and assigned only once this call succeeds.
    if (Invoke(skinBuilder, "Fill", 1, arguments, error) == nullptr && !error.empty())
        return false;
    m_Objects.emplace_back(skinRow->localID, m_Skin);
    store.Assign(*m_Skin, resourcePath, skinRow->localID);

    // The engine's built-in scripts: the authorization dialog (which reuses the skin's backgrounds;
    // its icon goes beside them) and the terrain component.
    for (const char* scriptName : {kDialogScriptRow, kTerrainScriptRow})
    {
        const BuiltinResourceRow* row = find(scriptName, MonoScript::GetClassIDStatic());
        if (row == nullptr)
            continue;
        // Unlike the GUISkin script, these are not registered in the script cache; they are only
        // described, listed and assigned, and no instance is made here.
        MonoScript* script = static_cast<MonoScript*>(
            CreateObjectOfClass(MonoScript::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
        m_BuiltinScripts.push_back(script);
        script->ResetDefaults();
        script->SetName(scriptName);
        script->SetClassName(scriptName);
        script->SetNameSpace("TovakEngine");
        script->SetAssemblyName(kEngineAssembly);
        script->AfterLoad(0);
        m_Objects.emplace_back(row->localID, script);
        store.Assign(*script, resourcePath, row->localID);
    }
    if (const BuiltinResourceRow* signRow = find(kWarningSignRow, Texture2D::GetClassIDStatic()))
    {
        Texture2D* sign = static_cast<Texture2D*>(
            CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (sign == nullptr)
        {
            error = "cannot create the warning sign";
            return false;
        }
        sign->ResetDefaults();
        // Kept with the skin textures, so Release destroys it along with them.
        m_Textures.push_back(sign);
        if (!sign->InitTexture(kWarningSignSize, kWarningSignSize, kTexFormatRGBA32, 0, 1) ||
            sign->GetRawImageData() == nullptr)
        {
            error = "cannot create the warning sign";
            return false;
        }
        sign->SetName("WarningSign");
        PaintWarningSign(*sign);
        m_Objects.emplace_back(signRow->localID, sign);
        store.Assign(*sign, resourcePath, signRow->localID);
    }
    return true;
}
