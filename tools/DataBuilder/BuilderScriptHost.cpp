/*
 * Runs the game's managed assemblies inside the builder and reads names, numbers and classes out
 * of them. Start points the runtime at a Managed folder and loads the assemblies through a script
 * manager; until it succeeds FindClass gives null, and the readers built on it answer empty, 0 or
 * false. Reads of literals and enumeration names stay in the metadata, while static fields and
 * methods run managed code. GetScript turns a class into a script object, which m_Scripts owns
 * until Release and m_ScriptsByClass finds again by name.
 */
#include "tools/DataBuilder/BuilderScriptHost.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/ApplicationFolders.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <filesystem>

BuilderScriptHost::~BuilderScriptHost()
{
    Release();
}

void BuilderScriptHost::Release()
{
    // The map points at scripts from this list, so they are destroyed through the list alone. The
    // runtime itself keeps running, and m_AssemblyNames keeps its old content until the next
    // successful Start.
    for (MonoScript* script : m_Scripts)
        DestroySingleObject(script);
    m_Scripts.clear();
    m_ScriptsByClass.clear();
    m_GroupStart = 0;
    if (m_Manager != nullptr)
        DestroySingleObject(m_Manager);
    m_Manager = nullptr;
}

bool BuilderScriptHost::Start(const std::string& dataFolder, const std::vector<std::string>& assemblyNames,
                              std::string& error)
{
    // A second Start drops the earlier manager and scripts, so pointers GetScript gave out before
    // it are dead afterwards.
    Release();
    // Absolute: the runtime resolves the assemblies from another folder than the caller's.
    std::filesystem::path folder = std::filesystem::absolute(dataFolder).lexically_normal();
    // A trailing slash leaves an empty last component: /game/Data/ has the parent path /game/Data,
    // so both spellings give the same base.
    if (folder.filename().empty())
        folder = folder.parent_path();
    const std::string base = folder.string();
    const std::string managed = base + "/Managed";
    // One runtime per process: the skin builder may have started it on the build's folder.
    if (mono_get_root_domain() == nullptr && !InitializeMonoRuntime({managed}, managed))
    {
        error = "the script runtime did not start on " + managed;
        return false;
    }
    // The application base folder is shared by the whole process, so it is switched just while the
    // assemblies load and put back before the result is checked; a failed start leaves it as it
    // was.
    const std::string previousFolder = GetApplicationBaseFolder();
    SetApplicationBaseFolder(base);
    m_Manager = static_cast<MonoManager*>(
        CreateObjectOfClass(MonoManager::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
    if (m_Manager != nullptr)
    {
        m_Manager->SetAssemblyNames(assemblyNames);
        m_Manager->AfterLoad(0);
    }
    SetApplicationBaseFolder(previousFolder);
    if (m_Manager == nullptr || m_Manager->GetEngineImage() == nullptr)
    {
        error = "the engine assembly did not load from " + managed;
        Release();
        return false;
    }
    const std::vector<MonoImage*>& images = m_Manager->GetImages();
    // Index 0 is the engine's image, already checked. An image list shorter than the name list
    // counts as a failed load, and Reserved.dll is an entry that may go without an image.
    for (size_t i = 1; i < assemblyNames.size(); ++i)
        if (assemblyNames[i] != "Reserved.dll" && (i >= images.size() || images[i] == nullptr))
        {
            error = "the assembly " + assemblyNames[i] + " did not load from " + managed;
            Release();
            return false;
        }
    m_AssemblyNames = assemblyNames;
    return true;
}

MonoClass* BuilderScriptHost::FindClass(const std::string& className) const
{
    if (m_Manager == nullptr)
        return nullptr;
    const std::vector<MonoImage*>& images = m_Manager->GetImages();
    // The test comes before the decrement, so three images are searched as 2, then 1, and the
    // engine's at 0 is left to the fallback below; an empty list runs no pass. When two assemblies
    // have a class of the same name, the later one wins, and either hides an engine class of that
    // name.
    for (size_t i = images.size(); i-- > 1;)
        if (images[i] != nullptr)
            if (MonoClass* klass = mono_class_from_name(images[i], "", className.c_str()))
                return klass;
    return m_Manager->FindEngineClassByName(className.c_str(), true);
}

MonoScript* BuilderScriptHost::GetScript(const std::string& className, std::string& error)
{
    auto known = m_ScriptsByClass.find(className);
    if (known != m_ScriptsByClass.end())
        return known->second;
    MonoClass* klass = FindClass(className);
    if (klass == nullptr || m_Manager == nullptr)
    {
        error = "no script class '" + className + "'";
        return nullptr;
    }
    const int index = m_Manager->GetAssemblyIndexFromImage(mono_class_get_image(klass));
    MonoScript* script = static_cast<MonoScript*>(
        CreateObjectOfClass(MonoScript::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
    // The script may exist although the image is not one of the manager's (a negative index), so
    // it is destroyed before giving up.
    if (script == nullptr || index < 0)
    {
        error = "cannot make the script of '" + className + "'";
        if (script != nullptr)
            DestroySingleObject(script);
        return nullptr;
    }
    script->ResetDefaults();
    script->SetName(className.c_str());
    script->SetClassName(className);
    script->SetNameSpace(mono_class_get_namespace(klass));
    script->SetAssemblyName(m_AssemblyNames[static_cast<size_t>(index)]);
    script->AfterLoad(0);
    MonoScriptCache::Register(*script);
    if (script->GetScriptType() != MonoScript::kScriptTypeMonoBehaviour)
    {
        error = "the class '" + className + "' is no usable behaviour (abstract or not derived from MonoBehaviour)";
        DestroySingleObject(script);
        return nullptr;
    }
    // The list owns the script and the map merely finds it: BeginScriptGroup empties the map,
    // after which the same class gets a second script while the first stays in the list.
    m_Scripts.push_back(script);
    m_ScriptsByClass[className] = script;
    return script;
}

MonoObject* BuilderScriptHost::GetRegistryValue(const std::string& name) const
{
    // Constants only: they are read from the metadata, so the registry's static initializer,
    // which may call into the engine, never runs in the builder.
    constexpr uint32_t kFieldLiteral = 0x40;
    MonoClass* registry = FindClass(kRegistryClassName);
    MonoClassField* field = registry != nullptr ? mono_class_get_field_from_name(registry, name.c_str()) : nullptr;
    // A static readonly field lacks the literal flag and is refused here, since reading it would
    // need the initializer.
    if (field == nullptr || (mono_field_get_flags(field) & kFieldLiteral) == 0)
        return nullptr;
    return mono_field_get_value_object(mono_domain_get(), field, nullptr);
}

std::string BuilderScriptHost::GetRegistryText(const std::string& name) const
{
    MonoObject* value = GetRegistryValue(name);
    return value != nullptr && mono_object_get_class(value) == mono_get_string_class()
               ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(value))
               : std::string();
}

int BuilderScriptHost::GetRegistryInt(const std::string& name) const
{
    // A boxed long, short or enumeration constant is not an int32 and gives 0, so a caller cannot
    // tell it from a real 0.
    MonoObject* value = GetRegistryValue(name);
    return value != nullptr && mono_object_get_class(value) == mono_get_int32_class()
               ? *static_cast<int*>(mono_object_unbox(value))
               : 0;
}

std::vector<std::string> BuilderScriptHost::GetRegistryTexts(const std::string& name) const
{
    return GetStaticStrings(kRegistryClassName, name);
}

std::vector<std::string> BuilderScriptHost::GetEnumNames(const std::string& enumName) const
{
    constexpr uint32_t kFieldStaticLiteral = 0x50;
    std::vector<std::string> names;
    MonoClass* klass = FindClass(enumName);
    if (klass == nullptr || !mono_class_is_enum(klass))
        return names;
    void* iterator = nullptr;
    // An enumeration's members are static literals, with both bits 0x10 and 0x40 set; its hidden
    // instance field with the underlying value has neither and is left out.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if ((mono_field_get_flags(field) & kFieldStaticLiteral) == kFieldStaticLiteral)
            names.emplace_back(mono_field_get_name(field));
    return names;
}

namespace
{
// Null stands for a missing class, a missing or instance field, and also for a static field that
// holds null; the callers treat these alike.
MonoObject* StaticFieldValue(MonoClass* klass, const std::string& fieldName)
{
    constexpr uint32_t kFieldStatic = 0x10;
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, fieldName.c_str()) : nullptr;
    if (field == nullptr || (mono_field_get_flags(field) & kFieldStatic) == 0)
        return nullptr;
    // Runs the class's static constructor when it has not run yet.
    return mono_field_get_value_object(mono_domain_get(), field, nullptr);
}

MonoArray* StaticArray(MonoClass* klass, const std::string& fieldName, MonoClass* elementClass)
{
    MonoObject* value = StaticFieldValue(klass, fieldName);
    if (value == nullptr)
        return nullptr;
    MonoClass* arrayClass = mono_object_get_class(value);
    // The cast below holds just for a one-dimensional array of exactly this element class. A
    // string[][] has rank 1 too, but its element class is string[], so it is refused.
    if (mono_class_get_rank(arrayClass) != 1 || mono_class_get_element_class(arrayClass) != elementClass)
        return nullptr;
    return reinterpret_cast<MonoArray*>(value);
}

std::string ToUtf8(MonoString* text)
{
    if (text == nullptr)
        return std::string();
    // The runtime allocates this buffer and mono_free has to release it, after the copy is made.
    // The copy stops at the first zero character of the text.
    char* utf8 = mono_string_to_utf8(text);
    std::string result = utf8 != nullptr ? utf8 : "";
    mono_free(utf8);
    return result;
}
} // namespace

std::vector<std::string> BuilderScriptHost::GetStaticStrings(const std::string& className,
                                                             const std::string& fieldName) const
{
    std::vector<std::string> values;
    MonoArray* array = StaticArray(FindClass(className), fieldName, mono_get_string_class());
    if (array == nullptr)
        return values;
    // A null element becomes an empty text instead of being skipped, so indexes match those of the
    // managed array.
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        values.push_back(ToUtf8(mono_array_get(array, MonoString*, i)));
    return values;
}

std::vector<int> BuilderScriptHost::GetStaticInts(const std::string& className, const std::string& fieldName) const
{
    std::vector<int> values;
    MonoArray* array = StaticArray(FindClass(className), fieldName, mono_get_int32_class());
    if (array == nullptr)
        return values;
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        values.push_back(mono_array_get(array, int32_t, i));
    return values;
}

namespace
{
// Goes down one array level per call and appends in order: {{1, 2}, {3}} gives 1, 2, 3. Null inner
// arrays add nothing, and neither do elements that are neither floats nor one-dimensional arrays.
void AppendFloats(MonoArray* array, std::vector<float>& values)
{
    if (array == nullptr)
        return;
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
    {
        if (element == mono_get_single_class())
            values.push_back(mono_array_get(array, float, i));
        else if (mono_class_get_rank(element) == 1)
            AppendFloats(mono_array_get(array, MonoArray*, i), values);
    }
}
} // namespace

std::vector<float> BuilderScriptHost::GetStaticFloats(const std::string& className, const std::string& fieldName) const
{
    std::vector<float> values;
    MonoObject* value = StaticFieldValue(FindClass(className), fieldName);
    if (value != nullptr && mono_class_get_rank(mono_object_get_class(value)) == 1)
        AppendFloats(reinterpret_cast<MonoArray*>(value), values);
    return values;
}

bool BuilderScriptHost::GetStaticString(const std::string& className, const std::string& fieldName,
                                        std::string& value) const
{
    MonoObject* object = StaticFieldValue(FindClass(className), fieldName);
    if (object == nullptr || mono_object_get_class(object) != mono_get_string_class())
        return false;
    value = ToUtf8(reinterpret_cast<MonoString*>(object));
    return true;
}

bool BuilderScriptHost::CallStaticString(const std::string& className, const std::string& methodName,
                                         const std::vector<int>& args, std::string& value) const
{
    MonoClass* klass = FindClass(className);
    // Matched by name and argument count; parameter types are not looked at, so the caller must
    // name a static method that takes ints.
    MonoMethod* method =
        klass != nullptr ? mono_class_get_method_from_name(klass, methodName.c_str(), static_cast<int>(args.size()))
                         : nullptr;
    if (method == nullptr)
        return false;
    std::vector<int32_t> values(args.begin(), args.end());
    std::vector<void*> pointers;
    // The runtime wants the address of each value-type argument. The values vector is complete by
    // now and does not grow, so the addresses stay valid through the call.
    for (int32_t& v : values)
        pointers.push_back(&v);
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, pointers.empty() ? nullptr : pointers.data(), &thrown);
    if (thrown != nullptr || result == nullptr || mono_object_get_class(result) != mono_get_string_class())
        return false;
    value = ToUtf8(reinterpret_cast<MonoString*>(result));
    return true;
}
