#pragma once

#include <string>
#include <utility>
#include <vector>

class BuilderObjectStore;
class MonoManager;
class MonoBehaviour;
class MonoScript;
class Object;
class Texture2D;

// One row of the engine's built-in resource table.
struct BuiltinResourceRow
{
    std::string name;
    int classID;
    int localID;
};

// The built-in GUI skin of the default resources: its script, the skin object and its 26
// generated backgrounds; beside them the authorization dialog's script and warning icon. The builder starts the script runtime on the build's managed
// assemblies and lets the managed skin builder fill a skin of the engine's own GUISkin class,
// so the stored fields are exactly what that class declares. The runtime, the manager and the
// objects live until Release (or the destructor); the file must be written before.
class BuiltinSkin
{
public:
    BuiltinSkin() = default;
    ~BuiltinSkin();
    BuiltinSkin(const BuiltinSkin&) = delete;
    BuiltinSkin& operator=(const BuiltinSkin&) = delete;

    // False, with the reason, when a row is missing or the runtime, the engine assembly or the
    // skin builder fails.
    bool Create(const std::vector<BuiltinResourceRow>& rows, BuilderObjectStore& store, const std::string& resourcePath,
                std::string& error);

    // (local ID, object) for the default-resources file.
    const std::vector<std::pair<int, Object*>>& GetObjects() const { return m_Objects; }

    // Destroys the objects and the script manager the skin was made with.
    void Release();

private:
    std::vector<Texture2D*> m_Textures;
    MonoScript* m_Script = nullptr;
    std::vector<MonoScript*> m_BuiltinScripts;
    MonoBehaviour* m_Skin = nullptr;
    MonoManager* m_Manager = nullptr;
    std::vector<std::pair<int, Object*>> m_Objects;
};
