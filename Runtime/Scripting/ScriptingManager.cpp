/*
 * Maps engine class IDs to managed classes and back, and looks up script assets. A manager enters
 * itself in the manager context when constructed, which is how the free functions find it, and
 * withdraws its published pointers when destroyed. The class table stays empty until
 * RebuildClassIDToClassTable fills it. Vtable lookups use a separately published table and do not
 * touch the manager. The script lookups share one walk over the manager's set of instance IDs.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"

#include <mono/metadata/class.h>

#include <algorithm>
#include <cstring>

namespace
{
// Published for wrapper creation, which must not reach the manager through the manager table.
struct PublishedTables
{
    // Borrowed pointers: whoever publishes a table must publish again when its storage moves and
    // withdraw it before the storage goes away.
    MonoClass* const* classes = nullptr;
    size_t classCount = 0;
    MonoVTable* const* vtables = nullptr;
    size_t vtableCount = 0;
};

PublishedTables s_Tables;
} // namespace

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    SetManagerInContext(kMonoManager, this);
    // Cleared before it is published, so readers of the shared pointer find an empty record at
    // first.
    ClearCommonScriptingClasses(m_CommonClasses);
    SetCommonScriptingClassesPtr(&m_CommonClasses);
}

ScriptingManager::~ScriptingManager()
{
    // Withdrawn only while it still points here; a record published by another manager since then
    // stays in place.
    if (GetCommonScriptingClassesPtr() == &m_CommonClasses)
        SetCommonScriptingClassesPtr(nullptr);
    ClearClassTable();
}

MonoClass* ScriptingManager::GetClassForClassID(int classID) const
{
    // Empty before the engine assembly has loaded and after it went missing.
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[static_cast<size_t>(classID)];
}

void ScriptingManager::ClearClassTable()
{
    // The same ownership test for the class table, made while data() still identifies this
    // manager's storage.
    if (s_Tables.classes == m_ClassIDToClass.data())
        PublishScriptingClassTable(nullptr, 0);
    m_ClassIDToClass.clear();
}

void ScriptingManager::RebuildClassIDToClassTable()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(Object::GetClassIDStatic(), classIDs, false);
    // With IDs 1, 4 and 114 the largest is 114 and the table gets 115 entries, so each ID is its
    // own index. With no IDs, -1 gives an empty table.
    int largest = -1;
    for (int classID : classIDs)
        largest = std::max(largest, classID);

    m_ClassIDToClass.assign(static_cast<size_t>(largest + 1), nullptr);
    // Published after assign, which may move the storage; the entries filled in below then show
    // through the same pointer.
    PublishScriptingClassTable(m_ClassIDToClass.data(), m_ClassIDToClass.size());

    // Without the managed base class no candidate can be verified, so the table keeps its size
    // with null entries.
    MonoClass* managedObject = FindClassInAnyAssembly("TovakEngine", "Object");
    if (managedObject == nullptr)
        return;
    for (int classID : classIDs)
    {
        // Starts at the class itself and climbs to the first base with a managed counterpart. If a
        // class has none but its parent does, its entry holds the parent's managed class.
        for (int at = classID; at >= 0; at = Object::BaseClassIDOf(at))
        {
            const std::string& name = Object::ClassIDToString(at);
            MonoClass* klass = FindClassInAnyAssembly("TovakEngine", name.c_str());
            if (klass == nullptr)
                klass = FindClassInAnyAssembly("TovakEditor", name.c_str());
            // A class that merely shares the name but does not derive from the managed Object is
            // passed over, and the climb goes on.
            if (klass != nullptr && mono_class_is_subclass_of(klass, managedObject, 1))
            {
                m_ClassIDToClass[static_cast<size_t>(classID)] = klass;
                break;
            }
            // ID 0 is tried like the others and then ends the climb.
            if (at == 0)
                break;
        }
    }
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerFromContext(kMonoManager));
}

ScriptingManager& GetScriptingManager()
{
    // Callers must know that a manager exists; otherwise use the pointer version.
    return *GetScriptingManagerPtr();
}

MonoClass* GetScriptingClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetClassForClassID(classID) : nullptr;
}

MonoVTable* GetScriptingVTableForClassID(int classID)
{
    // The count is 0 while nothing is published, so this one test also covers a missing table.
    if (classID < 0 || static_cast<size_t>(classID) >= s_Tables.vtableCount)
        return nullptr;
    return s_Tables.vtables[static_cast<size_t>(classID)];
}

void PublishScriptingClassTable(MonoClass* const* classes, size_t count)
{
    s_Tables.classes = classes;
    s_Tables.classCount = classes != nullptr ? count : 0;
}

void PublishScriptingVTableTable(MonoVTable* const* vtables, size_t count)
{
    s_Tables.vtables = vtables;
    s_Tables.vtableCount = vtables != nullptr ? count : 0;
}

int ScriptingClassToClassID(MonoClass* klass)
{
    // A user class in its own namespace is skipped, and its parent TovakEngine.MonoBehaviour gives
    // the ID. An engine class whose name has no class ID does not end the walk either.
    for (MonoClass* at = klass; at != nullptr; at = mono_class_get_parent(at))
    {
        if (std::strcmp(mono_class_get_namespace(at), "TovakEngine") != 0)
            continue;
        const char* name = mono_class_get_name(at);
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

namespace MonoScriptCache
{
namespace
{
// Walks the set in instance-ID order, erasing entries that no longer resolve.
template <class Predicate>
MonoScript* FindFirst(Predicate matches)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    std::set<int>& scripts = manager->GetScripts();
    for (auto it = scripts.begin(); it != scripts.end();)
    {
        MonoScript* script = PPtrToObject<MonoScript>(*it);
        if (script == nullptr)
        {
            // erase returns the following entry, so the loop continues without the increment
            // below.
            it = scripts.erase(it);
            continue;
        }
        // The predicate must not change the script set, as the iterator is still in use.
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

bool Equals(const LabelledString& stored, const std::string& text)
{
    // The length test comes first, so memcmp never reads past the shorter text.
    return stored.size() == text.size() && std::memcmp(stored.data(), text.data(), text.size()) == 0;
}
} // namespace

void Register(MonoScript& script)
{
    // Stores the ID, not the pointer, so a script that goes away leaves an entry the next walk can
    // drop. Registering twice has no effect, nor does registering without a manager.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->GetScripts().insert(script.GetInstanceID());
}

MonoScript* FindByClassName(const std::string& name)
{
    // If several namespaces hold a class of this name, the script with the lowest instance ID
    // wins.
    return FindFirst([&](MonoScript& script) { return Equals(script.GetScriptClassName(), name); });
}

MonoScript* FindByClass(MonoClass* klass)
{
    return FindFirst([&](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindByFullName(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    return FindFirst(
        [&](MonoScript& script)
        {
            return Equals(script.GetScriptClassName(), className) && Equals(script.GetNameSpace(), nameSpace) &&
                   Equals(script.GetAssemblyName(), assemblyName);
        });
}
} // namespace MonoScriptCache
