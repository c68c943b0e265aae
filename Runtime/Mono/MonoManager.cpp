/*
 * Loads the managed script assemblies listed in the serialized manager data and keeps one Mono
 * image per list index. Reading the data leads to AfterLoad, which builds a mask of wanted indices
 * and hands it to ReloadAssembly; that drops the old script state, loads the images, then rebuilds
 * the class and vtable tables that depend on them. The name list, the image vector and the masks
 * share one index, so a slot whose load failed stays null instead of being removed. Lookups by
 * class or method name search these images and return null when nothing matches. A missing engine
 * image empties the tables and ends the reload early.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/GUI/GUIState.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include <chrono>

namespace
{
// "m_Scripts" is stored as a "set" of script pointers; in memory it is a set of instance IDs.
struct MonoScriptPPtrSet
{
    // Holds pointers rather than raw IDs, so that a remapping transfer has PPtr values it can
    // rewrite.
    std::vector<PPtr<MonoScript>> pointers;
};

// Resizes the target first, so it ends with the same count as the source whatever it held before.
void CopyBits(const BitArray& from, BitArray& to)
{
    to.Resize(from.Count());
    for (size_t i = 0; i < from.Count(); ++i)
        to.Assign(i, from.Test(i));
}

// The steady clock has an arbitrary start, so only the difference between two calls means
// anything.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Transfers the vector in array form under the type name "set", and declares that it may contain
// object pointers.
template <>
struct SerializeTraits<MonoScriptPPtrSet>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = true;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    static void Transfer(MonoScriptPPtrSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.pointers);
    }
};

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode), m_Reserved()
{
    ResetTables();
}

MonoManager::~MonoManager()
{
    // The callback is cleared before the tables go, so logging no longer calls into it during the
    // rest of the teardown.
    SetLogPreprocessCallback(nullptr);
    ResetTables();
}

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    MonoScriptPPtrSet scripts;
    // A remapping transfer takes both this branch and the one after the transfer: the IDs go out
    // as pointers, the transfer may change them, and the set is rebuilt from the result. A plain
    // write leaves m_Scripts untouched, and a plain read starts from an empty list.
    if (transfer.IsWriting() || transfer.IsRemapPPtrTransfer())
        for (int instanceID : m_Scripts)
            scripts.pointers.push_back(PPtr<MonoScript>::FromInstanceID(instanceID));
    transfer.Transfer(scripts, "m_Scripts");
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
    {
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : scripts.pointers)
            m_Scripts.insert(script.GetInstanceID());
    }

    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::AfterLoad(int)
{
    // The mask is sized from m_AssemblyNames, so the names must have been read by now. The reload
    // result is dropped here; a failure shows only in the log.
    BitArray mask;
    GetAvailableAssemblyMask(mask);
    ReloadAssembly(mask);
}

void MonoManager::GetAvailableAssemblyMask(BitArray& mask) const
{
    // Shrinking to zero first discards old bits, so a reused mask starts out false throughout.
    // With four names, bit 0 is set, bit 1 stays clear, and bits 2 and 3 follow their files. With
    // no names the mask stays empty.
    mask.Resize(0);
    mask.Resize(m_AssemblyNames.size(), false);
    if (m_AssemblyNames.empty())
        return;
    mask.Set(0);
    // Index 1 is never loaded; the rest only when their file is there.
    for (size_t i = 2; i < m_AssemblyNames.size(); ++i)
        mask.Assign(i, RegularFileExists(GetAssemblyPath(static_cast<int>(i))));
}

// The index is not checked: it must lie within m_AssemblyNames, so the -1 of a failed index lookup
// must not be passed on.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return PathJoin("Managed", m_AssemblyNames[static_cast<size_t>(index)]);
}

// Pass a real image: a null argument would match the first empty slot, so with images {A, null, C}
// it gives 1 rather than -1.
int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (m_Images[i] == image)
            return static_cast<int>(i);
    return -1;
}

// The comparison is exact, and a name listed twice gives its lowest index. The result may lie
// beyond m_Images, which can be shorter than the name list.
int MonoManager::GetAssemblyIndexFromAssemblyName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Tears down what refers to old images, loads the masked assemblies, then rebuilds what refers to
// the new ones. Set bits must have an entry in m_AssemblyNames, since the index becomes a path. An
// assembly that fails does not stop the others; it is reported and turns the result into
// kReloadAssemblyFailed, while a missing engine image takes precedence over that.
MonoManager::ReloadResult MonoManager::ReloadAssembly(const BitArray& mask)
{
    ConsolePrintf("Begin MonoManager ReloadAssembly\n");
    // Background loading must not integrate objects while the wrappers are torn down.
    GetPreloadManager().WaitForAllOperations();
    StopPreloadManager();
    // The clock starts after the wait for preloading, so the logged time covers the reload alone.
    const double start = NowSeconds();

    if (!m_Images.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script instances and wrappers of the old images must not survive them.
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(MonoBehaviour::GetClassIDStatic(), &behaviours, true);
    // Behaviours release their instances before the general pass below clears wrappers, which also
    // covers objects that are not behaviours.
    for (Object* behaviour : behaviours)
        static_cast<MonoBehaviour*>(behaviour)->ReleaseInstance();
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Object::GetClassIDStatic(), &objects, true);
    for (Object* object : objects)
        if (object->GetScriptingWrapper() != nullptr || object->GetScriptingHandle() != 0)
            object->SetScriptingWrapper(nullptr);

    ClearCommonScriptingClasses(m_CommonClasses);

    // Installed before any image is opened, because the runtime asks this callback about
    // assemblies while loading them.
    InstallPlatformAssemblyCallback();

    BitArray requested;
    CopyBits(mask, requested);
    LoadAssemblies(requested);

    bool failed = false;
    // LoadAssemblies returns nothing, so failures are found by comparing the request with the
    // slots. For mask 1,0,1 with a broken third file, index 1 is skipped, index 2 is null and gets
    // an error. The size test covers slots that were never created.
    for (size_t i = 0; i < mask.Count(); ++i)
    {
        if (!mask.Test(i))
            continue;
        if (i >= m_Images.size() || m_Images[i] == nullptr)
        {
            const std::string error =
                "Loading script assembly \"" + GetAssemblyPath(static_cast<int>(i)) + "\" failed!";
            ErrorStringObject(error.c_str(), GetInstanceID());
            failed = true;
        }
    }

    CollectScriptingHeap();

    if (m_Images.empty() || m_Images[0] == nullptr)
    {
        // Without the engine image the other images are dropped too, so name lookups find nothing
        // instead of classes from a half-loaded set.
        for (MonoImage*& image : m_Images)
            image = nullptr;
        ResetTables();
        SetEngineExceptionImage(nullptr);
        InitializeScriptingWrapperLayout(nullptr);
        return kReloadEngineAssemblyMissing;
    }

    SetEngineExceptionImage(m_Images[0]);
    InitializeScriptingWrapperLayout(m_Images[0]);
    // Needs the new images in place, since the class table is rebuilt from them.
    BuildClassVTableTable();
    SetupCommonClassesAndProjectFolder();
    RewrapGUIWindowList();

    // These two checks only log: objects of either type that are found do not change the result.
    if (Object::FindAllDerivedObjects(MonoBehaviour::GetClassIDStatic(), nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindAllDerivedObjects(MonoScript::GetClassIDStatic(), nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");

    ConsolePrintf("- Completed reload, in %6.3f seconds\n", NowSeconds() - start);
    return failed ? kReloadAssemblyFailed : kReloadSucceeded;
}

// Fills slots by index and leaves null wherever a load did not succeed. The vector grows only for
// set bits: mask 1,0,1 makes it 1 long, skips index 1, then resizes to 3 with null in the middle,
// whereas 1,0,0 leaves a new vector at length 1. Callers must therefore check the size as well as
// the pointer.
void MonoManager::LoadAssemblies(const BitArray& mask)
{
    for (size_t i = 0; i < mask.Count(); ++i)
    {
        if (!mask.Test(i))
        {
            if (i < m_Images.size())
                m_Images[i] = nullptr;
            continue;
        }
        if (m_Images.size() < i + 1)
            m_Images.resize(i + 1, nullptr);
        // Cleared up front so that each early continue below leaves an empty slot rather than an
        // image from a previous load.
        m_Images[i] = nullptr;

        const std::string relativePath = GetAssemblyPath(static_cast<int>(i));
        const std::string absolutePath = MakeAbsolutePath(relativePath);
        std::string data;
        if (!ReadFileToString(data, absolutePath))
        {
            // A missing file is a slot left empty; anything else there (a folder, a device, a
            // file too large to read) is a broken assembly.
            if (RegularFileExists(absolutePath) || DirectoryExists(absolutePath))
                ConsolePrintf("Failed loading assembly %s\n", relativePath.c_str());
            continue;
        }

        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The argument 1 makes Mono copy the bytes, which is needed because the buffer dies at the
        // end of this iteration. The absolute path is given as the image name.
        MonoImage* image = mono_image_open_from_data_with_name(data.data(), static_cast<uint32_t>(data.size()), 1,
                                                               &status, 0, absolutePath.c_str());
        if (status != MONO_IMAGE_OK || image == nullptr)
        {
            ConsolePrintf("Failed loading assembly %s\n", relativePath.c_str());
            continue;
        }
        ConsolePrintf("Loading %s into Tovak Child Domain\n", absolutePath.c_str());
        // Opening the image only parses it; this step makes an assembly of it. The slot then takes
        // the image reported by the assembly.
        MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
        if (status == MONO_IMAGE_OK && assembly != nullptr)
            m_Images[i] = mono_assembly_get_image(assembly);
        else
            ConsolePrintf("Failed loading assembly '%s'\n", relativePath.c_str());
    }
}

MonoClass* MonoManager::GetScriptClass(const std::string& className, const std::string& nameSpace,
                                       const std::string& assemblyName) const
{
    MonoImage* image = nullptr;
    const int index = GetAssemblyIndexFromAssemblyName(assemblyName);
    // A listed name is settled by its slot alone: if that slot is empty the answer is null, with
    // no search among the runtime's loaded assemblies.
    if (index != -1)
    {
        if (static_cast<size_t>(index) < m_Images.size())
            image = m_Images[static_cast<size_t>(index)];
    }
    else if (MonoAssemblyName* name = mono_assembly_name_new(assemblyName.c_str()))
    {
        // A display name of an already loaded assembly (scripts made at run time).
        if (MonoAssembly* assembly = mono_assembly_loaded(name))
            image = mono_assembly_get_image(assembly);
        // The release frees the parsed fields, not the record.
        mono_assembly_name_free(name);
        mono_free(name);
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

// Skips empty slots, so it also works after a partly failed load. When two images define the same
// full name, the lower index wins.
MonoClass* MonoManager::FindClassInImages(const char* className, const char* nameSpace) const
{
    for (MonoImage* image : m_Images)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

// The quiet flag affects only the log; the result is null either way when the engine image or the
// class is missing.
MonoClass* MonoManager::FindEngineClassByName(const char* className, bool quiet) const
{
    MonoImage* engine = GetEngineImage();
    MonoClass* klass = engine != nullptr ? mono_class_from_name(engine, "TovakEngine", className) : nullptr;
    if (klass == nullptr && !quiet)
        ErrorString(
            FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", className)
                .c_str());
    return klass;
}

// Searches the TovakEngine namespace in the loaded images, not just image 0. The count -1 accepts
// a method with any number of parameters, so an overloaded name does not select a particular
// overload.
MonoMethod* MonoManager::FindEngineMethodQuiet(const char* className, const char* methodName) const
{
    MonoClass* klass = FindClassInImages(className, "TovakEngine");
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindEngineMethod(const char* className, const char* methodName) const
{
    MonoMethod* method = FindEngineMethodQuiet(className, methodName);
    if (method == nullptr)
        ErrorString(FormatString("Mono Class %s and method %s couldn't be found! This might lead to random crashes "
                                 "later on!",
                                 className, methodName)
                        .c_str());
    return method;
}

void MonoManager::RebuildClassIDToClassTable()
{
    ScriptingManager::RebuildClassIDToClassTable();
}

// The vtable vector gets its final size before its address is published, and is then filled in
// place. Resizing it afterwards would leave the published pointer dangling. Class IDs without a
// managed class keep a null entry.
void MonoManager::BuildClassVTableTable()
{
    RebuildClassIDToClassTable();
    m_ClassIDToVTable.assign(m_ClassIDToClass.size(), nullptr);
    PublishScriptingVTableTable(m_ClassIDToVTable.data(), m_ClassIDToVTable.size());
    MonoDomain* domain = mono_domain_get();
    for (size_t i = 0; i < m_ClassIDToClass.size(); ++i)
        if (m_ClassIDToClass[i] != nullptr)
            m_ClassIDToVTable[i] = mono_class_vtable(domain, m_ClassIDToClass[i]);
}

// Mono allocates the object without running its constructor; a caller that needs one must invoke
// it.
MonoObject* MonoManager::NewObjectOfClass(MonoClass* klass)
{
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

void MonoManager::SetupCommonClassesAndProjectFolder()
{
    FillCommonScriptingClasses(m_CommonClasses, *this);

    MonoMethod* setProjectFolder = FindEngineMethod("StackTraceUtility", "SetProjectFolder");
    if (setProjectFolder == nullptr)
        return;
    std::string folder = GetApplicationBaseFolder();
    // The managed side gets the folder with a trailing slash, so "/app" becomes "/app/". An empty
    // folder stays empty, since adding a slash would turn it into the root.
    if (!folder.empty())
        folder += "/";
    void* arguments[] = {CreateScriptingStringFromStd(folder)};
    MonoObject* exception = nullptr;
    // The target is static, so no instance is passed. A managed exception comes back through the
    // last argument and is logged instead of stopping the reload.
    mono_runtime_invoke(setProjectFolder, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, std::string());
}

void MonoManager::ResetTables()
{
    ClearClassTable();
    // The published pointer is withdrawn before the vector behind it is cleared, so readers are
    // not left with a stale table. The test skips the call when nothing is published and the
    // vector is empty.
    if (GetScriptingVTableForClassID(0) != nullptr || !m_ClassIDToVTable.empty())
        PublishScriptingVTableTable(nullptr, 0);
    m_ClassIDToVTable.clear();
    ClearCommonScriptingClasses(m_CommonClasses);
}

MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetManagerFromContext(kMonoManager));
}

// Dereferences without a check, so it may be called only once the manager exists; use the pointer
// form when that is uncertain.
MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

MonoMethod* FindStaticMethodInEngineNamespaces(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (const char* nameSpace : {"TovakEngine", "TovakEditor", "TovakEditorInternal"})
    {
        // The first namespace holding the class decides. If TovakEngine has the class but not the
        // method, the result is null and the editor namespaces are not tried.
        if (MonoClass* klass = manager->FindClassInImages(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

void RegisterMonoManagerClass()
{
    RegisterClassAfterBase<MonoManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterMonoManagerCallbacks()
{
    RegisterClassCallbacks(MonoManager::GetClassIDStatic(), &RegisterMonoManagerClass, nullptr, nullptr);
}
