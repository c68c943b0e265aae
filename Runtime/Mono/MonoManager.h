#pragma once

#include "Runtime/BaseClasses/BitArray.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

// The script runtime's global manager (class 116, manager-table slot 5). Read from the main
// data file, it loads the script assemblies named there and keeps their images; image 0 is the
// engine assembly. Class and method lookups by name go through it.
class MonoManager : public ScriptingManager
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, 116)
    DECLARE_OBJECT_SERIALIZE()
public:
    // What ReloadAssembly answers.
    enum ReloadResult
    {
        kReloadSucceeded = 0,
        kReloadAssemblyFailed = 1,
        kReloadEngineAssemblyMissing = 2,
    };

    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the assemblies once they are read; the mode is not looked at.
    void AfterLoad(int mode) override;

    ReloadResult ReloadAssembly(const BitArray& mask);
    void LoadAssemblies(const BitArray& mask);
    // Bit 0 always, bit 1 never, bit i >= 2 when its file exists.
    void GetAvailableAssemblyMask(BitArray& mask) const;
    // "Managed/<name>", relative to the data folder.
    std::string GetAssemblyPath(int index) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    int GetAssemblyIndexFromAssemblyName(const std::string& name) const;

    // The class of a script: in the image of a listed assembly, or of a loaded assembly whose
    // display name is given.
    MonoClass* GetScriptClass(const std::string& className, const std::string& nameSpace,
                              const std::string& assemblyName) const;
    // The first class of that name in the images, in index order.
    MonoClass* FindClassInImages(const char* className, const char* nameSpace) const;
    // In image 0, namespace TovakEngine; logs when missing unless quiet.
    MonoClass* FindEngineClassByName(const char* className, bool quiet = false) const;
    MonoMethod* FindEngineMethod(const char* className, const char* methodName) const;
    MonoMethod* FindEngineMethodQuiet(const char* className, const char* methodName) const;

    void RebuildClassIDToClassTable() override;
    // The class table, then the runtime vtable of each class.
    void BuildClassVTableTable();
    MonoObject* NewObjectOfClass(MonoClass* klass) override;
    // Fills the common-class record and hands the project folder to the managed stack-trace
    // utility.
    virtual void SetupCommonClassesAndProjectFolder();
    // Both tables empty, their published pointers withdrawn, the record cleared.
    void ResetTables();

    // Null where the assembly is not loaded; image 0 is the engine assembly.
    MonoImage* GetEngineImage() const { return m_Images.empty() ? nullptr : m_Images[0]; }
    const std::vector<MonoImage*>& GetImages() const { return m_Images; }
    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

private:
    std::vector<MonoImage*> m_Images;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    uint32_t m_Reserved[2];
};

// The manager in slot 5; null before it has been created.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

// The class of that name in the first of the namespaces TovakEngine, TovakEditor and
// TovakEditorInternal that has one, then its method of that name; null when either is missing.
MonoMethod* FindStaticMethodInEngineNamespaces(const char* className, const char* methodName);

void RegisterMonoManagerClass();
void RegisterMonoManagerCallbacks();
