#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <set>
#include <string>
#include <vector>

class MonoScript;

// Base of the script runtime's global manager (manager-table slot 5): the set of script assets,
// the wrapper class of every engine class ID and the record of common managed classes. Not a
// registered class of its own; MonoManager is the concrete one.
class ScriptingManager : public GlobalGameManager
{
public:
    using Super = GlobalGameManager;

    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Wrapper class of the class ID; null outside the table (empty before the engine assembly
    // has loaded) or where no managed class stands for it.
    MonoClass* GetClassForClassID(int classID) const;
    // Fills the class table by walking each registered class up to the nearest managed class.
    virtual void RebuildClassIDToClassTable();
    // An unconstructed object of the class in the current domain; null for a null class.
    virtual MonoObject* NewObjectOfClass(MonoClass* klass) = 0;

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // The script assets known to the runtime, by instance ID.
    std::set<int>& GetScripts() { return m_Scripts; }

protected:
    // Empties the class table and its published pointer.
    void ClearClassTable();

    std::set<int> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<MonoClass*> m_ClassIDToClass;
};

// Null while no scripting manager exists.
ScriptingManager* GetScriptingManagerPtr();
ScriptingManager& GetScriptingManager();
// GetClassForClassID of the scripting manager; null without one.
MonoClass* GetScriptingClassForClassID(int classID);
// The runtime vtable of the wrapper class of the class ID, from the table the manager publishes;
// null outside the table.
MonoVTable* GetScriptingVTableForClassID(int classID);
// The tables a manager publishes for wrapper creation (null and 0 to withdraw them).
void PublishScriptingClassTable(MonoClass* const* classes, size_t count);
void PublishScriptingVTableTable(MonoVTable* const* vtables, size_t count);

// The engine class ID the managed class stands for ("ScriptableObject" reads as
// "MonoBehaviour"), walking up its parents; -1 when none.
int ScriptingClassToClassID(MonoClass* klass);

// Lookups of script assets in the scripting manager's set. Entries that no longer resolve are
// dropped from the set as the walk meets them.
namespace MonoScriptCache
{
void Register(MonoScript& script);
MonoScript* FindByClassName(const std::string& name);
MonoScript* FindByClass(MonoClass* klass);
MonoScript* FindByFullName(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
} // namespace MonoScriptCache
