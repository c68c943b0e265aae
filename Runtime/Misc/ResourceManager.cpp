/*
 * Finds assets by path in the loaded resource container, and built-in assets by name and class in
 * a fixed table. A path search narrows or scans the container, loads each candidate, lets the
 * caller's acceptor choose, and then loads what an accepted entry depends on. The dependency list
 * must stay sorted by instance ID for this, which is why reading the data ends with a sort.
 * Built-in assets follow the same pattern: InitBuiltinResources builds and sorts the rows, Find
 * searches them by binary search, and GetResource loads the object behind a row.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
// Works on a copy, one char at a time, so the length stays the same. IsUnderPath relies on that
// when it cuts a prefix by the size of the lowered path.
std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = ToLower(c);
    return lower;
}

// A key lies under a path when it is the path or continues it with '/'; everything lies under "".
bool IsUnderPath(const std::string& key, const std::string& lowerPath)
{
    if (lowerPath.empty())
        return true;
    // The length test comes first so that the prefix is a full one, and the indexing below stays
    // inside the key.
    if (key.size() < lowerPath.size() || LowerAscii(key.substr(0, lowerPath.size())) != lowerPath)
        return false;
    // A matching prefix is not enough; it must end at a folder boundary. Under "ui", the key
    // "ui/icon" matches because key[2] is '/', while "uikit" does not because key[2] is 'k'.
    return key.size() == lowerPath.size() || key[lowerPath.size()] == '/';
}

// Loads the entry's object before asking the acceptor, so even rejected candidates end up loaded.
// The acceptor may return a different object from the one it was given, and null means no match.
Object* AcceptEntry(const ResourceManager::Container::value_type& entry, ResourceAcceptor accept, void* userData)
{
    Object* object = PPtrToAnyObject(entry.second.GetInstanceID());
    if (object == nullptr)
        return nullptr;
    Object* accepted = accept(*object, userData);
    // Only accepted entries pay for their dependencies. The entry's own ID is used, not that of
    // the accepted object, because the dependency list is keyed by the container's assets. Both
    // callers have checked that the manager exists before coming here.
    if (accepted != nullptr)
        GetResourceManager().PreloadDependencies(entry.second.GetInstanceID());
    return accepted;
}

// One table line of a built-in asset. The class is kept as text and turned into a class ID on
// registration, so the table itself can be constant data.
struct BuiltinResource
{
    // Identifies the object inside the built-in resource file. Together with the path it yields
    // the instance ID, so a changed number makes the name refer to another object.
    int localID;
    const char* name;
    const char* className;
};

constexpr const char* kShaderClassName = "Shader";
// Shaders are listed by file name; the rest by name and class.
const BuiltinResource kBuiltinResources[] = {
    {6, "Normal-VertexLit.shader", "Shader"},
    {1, "Normal-DiffuseFast.shader", "Shader"},
    {7, "Normal-Diffuse.shader", "Shader"},
    {2, "Normal-Bumped.shader", "Shader"},
    {3, "Normal-Glossy.shader", "Shader"},
    {4, "Normal-BumpSpec.shader", "Shader"},
    {5, "Normal-DiffuseDetail.shader", "Shader"},
    {14, "Illumin-VertexLit.shader", "Shader"},
    {10, "Illumin-Diffuse.shader", "Shader"},
    {11, "Illumin-Bumped.shader", "Shader"},
    {12, "Illumin-Glossy.shader", "Shader"},
    {13, "Illumin-BumpSpec.shader", "Shader"},
    {24, "Reflect-VertexLit.shader", "Shader"},
    {25, "Reflect-BumpNolight.shader", "Shader"},
    {20, "Reflect-Diffuse.shader", "Shader"},
    {21, "Reflect-Bumped.shader", "Shader"},
    {26, "Reflect-BumpVertexLit.shader", "Shader"},
    {22, "Reflect-Glossy.shader", "Shader"},
    {23, "Reflect-BumpSpec.shader", "Shader"},
    {34, "Alpha-VertexLit.shader", "Shader"},
    {30, "Alpha-Diffuse.shader", "Shader"},
    {31, "Alpha-Bumped.shader", "Shader"},
    {32, "Alpha-Glossy.shader", "Shader"},
    {33, "Alpha-BumpSpec.shader", "Shader"},
    {50, "AlphaTest-VertexLit.shader", "Shader"},
    {51, "AlphaTest-Diffuse.shader", "Shader"},
    {52, "AlphaTest-Bumped.shader", "Shader"},
    {53, "AlphaTest-Glossy.shader", "Shader"},
    {54, "AlphaTest-BumpSpec.shader", "Shader"},
    {8, "Normal-Parallax.shader", "Shader"},
    {9, "Normal-ParallaxSpec.shader", "Shader"},
    {15, "Illumin-Parallax.shader", "Shader"},
    {16, "Illumin-ParallaxSpec.shader", "Shader"},
    {27, "Reflect-Parallax.shader", "Shader"},
    {28, "Reflect-ParallaxSpec.shader", "Shader"},
    {35, "Alpha-Parallax.shader", "Shader"},
    {36, "Alpha-ParallaxSpec.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {100, "Decal.shader", "Shader"},
    {101, "Flare.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {103, "skybox cubed.shader", "Shader"},
    {104, "skybox.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {200, "Particle Add.shader", "Shader"},
    {201, "Particle AddMultiply.shader", "Shader"},
    {202, "Particle AddSmooth.shader", "Shader"},
    {203, "Particle Alpha Blend.shader", "Shader"},
    {205, "Particle Multiply.shader", "Shader"},
    {206, "Particle MultiplyDouble.shader", "Shader"},
    {207, "Particle Premultiply Blend.shader", "Shader"},
    {208, "Particle VertexLit Blended.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10300, "Default-Particle.psd", "Texture2D"},
    {10301, "Default-Particle.mat", "Material"},
    {10302, "Default-Diffuse.mat", "Material"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Must be in m_ResourcePath before any row is registered, since each row's instance ID is derived
// from it.
const char* const kBuiltinResourcesPath = "Library/tovak default resources";
// Names that GetResource still looks up while the manager is not ready. It tests them by index, so
// adding a third one needs a change there as well.
const char* const kResourcesBeforeReady[] = {"Internal-Halo.shader", "Internal-GUITexture.shader"};

// Orders by name and then by class ID. The class is needed because names repeat: "Arial.ttf" is
// listed as a Material, a Font and a Texture2D. Sorting and searching both use this function, and
// they must agree or the binary search misses rows.
bool RowBefore(const DefaultResourceManager::Row& row, const char* name, int classID)
{
    const int order = std::strcmp(row.name, name);
    return order < 0 || (order == 0 && row.classID < classID);
}
} // namespace

template <class TransferFunction>
void ResourceManager::Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // Only reading can bring in a new order, so writing leaves the list untouched. Skipping the
    // sort would make the lookup in PreloadDependencies miss entries that are there.
    if (transfer.IsReading())
        SortDependentAssets();
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// Sorts by the ID of the asset that has the dependencies. The dependencies inside an entry keep
// their order, which is the order they are loaded in.
void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

// Several entries may share one path, hence a range and not a single entry. An unknown path gives
// an empty range, with both ends equal.
ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    return m_Container.entries.equal_range(LowerAscii(path));
}

ResourceManager::Range ResourceManager::GetAllResources() const
{
    return Range(m_Container.entries.begin(), m_Container.entries.end());
}

// Loads everything reachable from the given asset, depth first, each dependency before its own
// dependencies. If A needs B and C, and B needs D, the order is B, D, C. The starting asset is not
// loaded here; AcceptEntry has already done so.
void ResourceManager::PreloadDependencies(int instanceID)
{
    // An explicit stack in place of recursion: a long chain in the data must not exhaust the
    // native stack. Each frame is an entry and the next dependency to visit in it.
    struct Frame
    {
        // Points into m_DependentAssets, so that list must not be resized or sorted during the
        // walk.
        const Dependency* entry;
        size_t next;
    };
    // IDs whose entry has been pushed once. This ends cycles: with A needing B and B needing A,
    // the second visit to A returns at once. It also keeps a shared dependency from being walked
    // twice.
    std::set<int> visited;
    std::vector<Frame> stack;
    auto enter = [&](int id) {
        if (visited.count(id) != 0)
            return;
        auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                                      [](const Dependency& d, int key) { return d.m_Object.GetInstanceID() < key; });
        // lower_bound gives the first ID that is not smaller, which may belong to another asset.
        // An asset without an entry has no dependencies listed and is a leaf, so nothing is
        // pushed.
        if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != id)
            return;
        visited.insert(id);
        stack.push_back({&*found, 0});
    };
    enter(instanceID);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The position advances before the new frame is pushed, so the walk resumes with the next
        // dependency after the deeper one is done.
        const int dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
        // Objects already in memory are not loaded again, but their own dependencies are still
        // followed below.
        if (FindObjectByInstanceId(dependency) == nullptr)
            LoadObjectByInstanceId(dependency);
        // May push onto the stack and move its storage, which invalidates the frame reference; it
        // must not be used after this call. The next round fetches it anew.
        enter(dependency);
    }
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerPtrFromContext(kResourceManager));
}

// For callers that know the manager exists. Others take the pointer version and test for null, as
// the searches below do.
ResourceManager& GetResourceManager()
{
    return *GetResourceManagerPtr();
}

// Data without a resource manager has no resources: a script's search finds nothing.
Object* FindResourceOfPath(const std::string& path, ResourceAcceptor accept, void* userData)
{
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Exact path only; entries in folders below it are not considered. The first entry the
    // acceptor takes ends the search, so the rest are neither loaded nor tested.
    ResourceManager::Range range = manager->GetPathRange(path);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (Object* accepted = AcceptEntry(*entry, accept, userData))
            return accepted;
    return nullptr;
}

void FindAllResourcesOfPath(const std::string& path, ResourceAcceptor accept, void* userData, std::vector<Object*>& out)
{
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr)
        return;
    // Lowered once here rather than for each key. The scan covers the whole container, so its cost
    // grows with the number of resources and not with the number of matches.
    const std::string lowerPath = LowerAscii(path);
    ResourceManager::Range range = manager->GetAllResources();
    // Results are appended in container order and out is not cleared, so earlier contents stay.
    // Two entries that yield the same object add it twice.
    for (auto entry = range.first; entry != range.second; ++entry)
        if (IsUnderPath(entry->first, lowerPath))
            if (Object* accepted = AcceptEntry(*entry, accept, userData))
                out.push_back(accepted);
}

void RegisterResourceManagerClass()
{
    RegisterClassAfterBase<ResourceManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterResourceManagerCallbacks()
{
    RegisterClassCallbacks(ResourceManager::GetClassIDStatic(), &RegisterResourceManagerClass, nullptr, nullptr);
}

void DefaultResourceManager::InitBuiltinResources()
{
    m_ResourcePath = kBuiltinResourcesPath;
    m_Ready = true;
    // Starting from an empty list lets a repeated call rebuild the rows instead of doubling them.
    m_Rows.clear();
    m_Rows.reserve(sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]));
    for (const BuiltinResource& resource : kBuiltinResources)
        RegisterBuiltinResource(resource.localID, resource.name, resource.className);
    // The table is not in search order, and Find needs sorted rows. Sorting once after the last
    // insertion is enough.
    std::sort(m_Rows.begin(), m_Rows.end(), [](const Row& a, const Row& b) { return RowBefore(a, b.name, b.classID); });
}

// Appends without keeping the order, so rows added this way need a sort before Find can rely on
// them. The name is kept as a pointer and must outlive the row, as the table's string literals do.
void DefaultResourceManager::RegisterBuiltinResource(int localID, const char* name, const char* className)
{
    Row row;
    row.name = name;
    row.classID = Object::StringToClassID(className);
    row.localID = localID;
    row.instanceID = GetPersistentManager().GetInstanceIDFromPathAndLocalID(m_ResourcePath, localID);
    m_Rows.push_back(row);
}

void DefaultResourceManager::RegisterBuiltinShader(int localID, const char* fileName, const char* /*displayName*/)
{
    RegisterBuiltinResource(localID, fileName, kShaderClassName);
}

std::vector<DefaultResourceManager::Row>::const_iterator DefaultResourceManager::Find(const std::string& name,
                                                                                      int classID) const
{
    // The 0 is a placeholder that lower_bound requires; the lambda ignores it and compares with
    // the captured name and class instead.
    auto found = std::lower_bound(m_Rows.begin(), m_Rows.end(), 0, [&](const Row& row, int) {
        return RowBefore(row, name.c_str(), classID);
    });
    // The position found may hold a later name or class, so both are checked. The class must match
    // exactly: asking for a base class of the listed one finds nothing.
    if (found != m_Rows.end() && found->classID == classID && name == found->name)
        return found;
    return m_Rows.end();
}

Object* DefaultResourceManager::GetResource(int classID, const std::string& name)
{
    // While not ready, other names get null without a message. The two exceptions go on to the
    // normal lookup and still need a row to succeed.
    if (!m_Ready && name != kResourcesBeforeReady[0] && name != kResourcesBeforeReady[1])
        return nullptr;
    auto row = Find(name, classID);
    if (row == m_Rows.end())
        return nullptr;
    Object* object = PPtrToAnyObject(row->instanceID);
    // The row only says what the class should be, so the loaded object is checked too. An unknown
    // name returns null silently above; the error is kept for a listed asset that fails to load or
    // has the wrong class.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    ErrorString(("The resource " + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

// Back to the not-ready state with no rows. InitBuiltinResources has to run again before the table
// can be searched.
void DefaultResourceManager::Clear()
{
    m_Rows.clear();
    m_ResourcePath.clear();
    m_Ready = false;
}

DefaultResourceManager& GetDefaultResourceManager()
{
    // Created on the first call and then shared. Creation alone registers nothing; that is left to
    // InitBuiltinResources.
    static DefaultResourceManager manager;
    return manager;
}
