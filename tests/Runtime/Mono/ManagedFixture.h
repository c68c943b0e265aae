#pragma once

// Small managed assemblies compiled from C# text for a test. Each source is compiled once per
// user and content into the temporary directory, so re-executed child processes reuse it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TestSupport/MonoTestRuntime.h"

namespace ManagedFixture
{
// The bytes of a referenced assembly, hashed: a fixture compiled against another build of it
// (another clone, or before the managed API changed) may name members it no longer has.
inline std::string AssemblyFingerprint(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
}

// Path of the compiled assembly; empty when mcs failed. The build's TovakEngine.dll is
// referenced, and so is every extra reference (absolute paths).
inline std::string Compile(const std::string& assemblyName, const std::string& source,
                           const std::vector<std::string>& references = {})
{
    const std::string managed = MonoTestRuntime::DefaultManagedDir();
    std::string key = source + "|" + assemblyName + "|" + AssemblyFingerprint(managed + "/TovakEngine.dll");
    for (const std::string& reference : references)
        key += "|" + reference + "|" + AssemblyFingerprint(reference);
    const size_t hash = std::hash<std::string>()(key);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovak-fixtures-" + std::to_string(getuid())) / std::to_string(hash);
    const std::filesystem::path output = folder / (assemblyName + ".dll");
    if (std::filesystem::exists(output))
        return output.string();

    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Source and assembly are written in a folder of this process and the assembly renamed into
    // place, so a concurrent compile of the same fixture never reads a source being rewritten nor
    // leaves half a file (the file name is also the assembly's name).
    const std::filesystem::path scratch = folder / ("partial-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch, ignored);
    const std::filesystem::path sourcePath = scratch / (assemblyName + ".cs");
    {
        std::ofstream out(sourcePath);
        out << source;
    }
    const std::filesystem::path partial = scratch / (assemblyName + ".dll");
    std::string command =
        "mcs -nologo -target:library -out:'" + partial.string() + "' -r:'" + managed + "/TovakEngine.dll'";
    for (const std::string& reference : references)
        command += " -r:'" + reference + "'";
    command += " '" + sourcePath.string() + "' > /dev/null 2>&1";
    bool compiled = std::system(command.c_str()) == 0;
    if (compiled)
    {
        std::error_code renamed;
        std::filesystem::rename(partial, output, renamed);
        compiled = !renamed;
    }
    std::filesystem::remove_all(scratch, ignored);
    return compiled ? output.string() : std::string();
}

// A class of the source compiled and loaded into the test runtime's domain; null when compiling
// or loading failed.
inline MonoClass* CompileAndLoadClass(const std::string& assemblyName, const std::string& source,
                                      const char* nameSpace, const char* className)
{
    if (!MonoTestRuntime::Get().Error().empty())
        return nullptr;
    const std::string path = Compile(assemblyName, source);
    MonoAssembly* assembly =
        path.empty() ? nullptr : mono_domain_assembly_open(MonoTestRuntime::Get().Domain(), path.c_str());
    return assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), nameSpace, className)
                               : nullptr;
}
} // namespace ManagedFixture

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "tests/TestSupport/TestTempFolder.h"

namespace ManagedFixture
{
// A Data folder with a Managed folder, the runtime started on the build's class library as the
// player starts it, the engine's classes registered and a MonoManager in slot 5. For a fresh
// process only: the runtime and the class registry start once per process.
class PlayerScripting
{
public:
    PlayerScripting()
    {
        m_Data = m_Folder.Join("Data");
        std::filesystem::create_directories(m_Data + "/Managed");
        SetApplicationBaseFolder(m_Data);
        const std::string managed = MonoTestRuntime::DefaultManagedDir();
        m_Started = InitializeMonoRuntime({managed}, managed);
        RegisterAllClasses();
        Object::InitializeAllClasses();
        m_Manager = static_cast<MonoManager*>(
            CreateObjectOfClass(MonoManager::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
    }
    ~PlayerScripting() { SetApplicationBaseFolder(std::string()); }

    bool Started() const { return m_Started && m_Manager != nullptr; }
    MonoManager& Manager() { return *m_Manager; }
    const std::string& DataFolder() const { return m_Data; }
    std::string ManagedPath(const std::string& name) const { return m_Data + "/Managed/" + name; }

    // Copies a file into Data/Managed under the name.
    void Install(const std::string& from, const std::string& name) const
    {
        std::filesystem::copy_file(from, ManagedPath(name), std::filesystem::copy_options::overwrite_existing);
    }
    void InstallEngine() const
    {
        Install(MonoTestRuntime::DefaultManagedDir() + "/TovakEngine.dll", "TovakEngine.dll");
    }

    // The engine at index 0, a placeholder at 1 and the compiled source at 2, all loaded; false
    // when compiling or loading failed.
    bool LoadEngineAndScripts(const std::string& assemblyName, const std::string& source)
    {
        const std::string scripts = Compile(assemblyName, source);
        if (scripts.empty() || !Started())
            return false;
        InstallEngine();
        Install(scripts, assemblyName + ".dll");
        m_Manager->SetAssemblyNames({"TovakEngine.dll", "Unused.dll", assemblyName + ".dll"});
        // What reading the manager from the main data file ends with.
        m_Manager->AfterLoad(0);
        const std::vector<MonoImage*>& images = m_Manager->GetImages();
        return images.size() == 3 && images[0] != nullptr && images[1] == nullptr && images[2] != nullptr;
    }

    MonoManager::ReloadResult ReloadAvailable()
    {
        BitArray mask;
        m_Manager->GetAvailableAssemblyMask(mask);
        return m_Manager->ReloadAssembly(mask);
    }

private:
    TestTempFolder m_Folder;
    std::string m_Data;
    bool m_Started = false;
    MonoManager* m_Manager = nullptr;
};
} // namespace ManagedFixture
