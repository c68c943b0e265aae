// The builder's round trip of the described prefabs: the game bundle is written, its resources
// are read back by the player's loader, and each prefab found under its path holds the objects,
// layers, transforms and components its description gives, in order: the world map with its
// marker prototype and panels, and every unit, effect, trap, part, marker and scenery prefab.
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/WorldContent.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"
#include "tools/ResourceDump.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::json;

// Pairs a description with the resource it must come back as: the test parses the first member and
// looks the second up in the loaded bundle.
struct Described
{
    // The JSON on disk, also shown as the trace beside a failure.
    std::string file;
    // The resource path, with forward slashes and without the extension.
    std::string path;
};

// The descriptions and the paths the builder stores them under.
std::vector<Described> DescribedPrefabs()
{
    const std::filesystem::path scenes = DefaultGameScenesFolder();
    // The world map's stored path is written out here, while the prefabs in the two folders below
    // derive theirs from where each file lies.
    std::vector<Described> prefabs = {{(scenes / kMainPrefabFolder / "WorldMap.json").string(), "Prefabs/UI/WorldMap"}};
    for (const char* folder : {WorldContent::kUnitFolder, WorldContent::kSceneryFolder})
        for (const auto& item : std::filesystem::recursive_directory_iterator(scenes / folder))
        {
            // The place below the folder becomes the resource path once the extension is dropped:
            // Prefabs/Units/Hero.json gives Prefabs/Units/Hero. The asset list is matched by its
            // whole relative path, so just the one at the top of a folder is passed over.
            const std::filesystem::path relative = std::filesystem::relative(item.path(), scenes / folder);
            if (item.path().extension() == ".json" && relative != WorldContent::kAssetListName)
                prefabs.push_back({item.path().string(), relative.parent_path().generic_string() + "/" +
                                                             item.path().stem().string()});
        }
    // Directory iteration has no specified order, so sorting keeps the sequence of checks and
    // failures the same from run to run.
    std::sort(prefabs.begin(), prefabs.end(), [](const Described& a, const Described& b) { return a.path < b.path; });
    return prefabs;
}

// The filter handed to FindResourceOfPath: it answers with the candidate itself for a game object
// and null for anything else, which is what lets the test cast the result with static_cast.
Object* AcceptGameObject(Object& candidate, void*)
{
    return dynamic_cast<Tovak::GameObject*>(&candidate) != nullptr ? &candidate : nullptr;
}

// A member left out of the description means the caller's default, zero for position and rotation
// and one for scale. A member that is present must be an array of at least three numbers, since
// the elements are read without a length check.
Vector3f VectorOf(const Json& object, const char* member, const Vector3f& absent)
{
    const auto found = object.find(member);
    if (found == object.end())
        return absent;
    return Vector3f((*found)[0].get<float>(), (*found)[1].get<float>(), (*found)[2].get<float>());
}

// Applied z, then x, then y, as the descriptions' Euler angles are.
Quaternionf EulerDegrees(const Vector3f& degrees)
{
    // Each axis quaternion takes half the angle in radians, hence pi / 360 instead of pi / 180: 90
    // degrees gives 0.785, whose sine and cosine are both 0.707.
    const Vector3f half = degrees * (3.14159265358979f / 360.0f);
    const Quaternionf qx(std::sin(half.x), 0, 0, std::cos(half.x));
    const Quaternionf qy(0, std::sin(half.y), 0, std::cos(half.y));
    const Quaternionf qz(0, 0, std::sin(half.z), std::cos(half.z));
    // The rightmost factor turns first, so changing the order of this product changes the rotation
    // wherever two or more angles are set.
    return qy * qx * qz;
}

// The components after the transform: native ones by class, behaviours by their script's class.
std::vector<std::string> ComponentKinds(Tovak::GameObject& object)
{
    std::vector<std::string> kinds;
    // Index 0 is taken to be the transform. Were it elsewhere, it would show up in this list and
    // the comparison in Compare would report it.
    for (int i = 1; i < object.GetComponentCount(); ++i)
    {
        Tovak::Component* component = object.GetComponentPtrAtIndex(i);
        // An empty slot still adds an entry, so the components after it keep their positions and
        // the gap shows in the fault.
        if (component == nullptr)
            kinds.emplace_back("missing");
        else if (auto* behaviour = dynamic_cast<MonoBehaviour*>(component))
            kinds.emplace_back(behaviour->GetScript() != nullptr
                                   ? "script " + std::string(behaviour->GetScript()->GetScriptClassName().c_str())
                                   : std::string("script none"));
        else
            kinds.push_back(Object::ClassName(*component));
    }
    return kinds;
}

// Walks the description and the read object side by side and adds a line to faults for each
// difference, so that one run shows them all. It goes back early in two cases, a missing transform
// and a differing child count, where nothing further could be matched up.
void Compare(const Json& described, Tovak::GameObject& read, const std::string& path, std::vector<std::string>& faults)
{
    const std::string where = path + ": ";
    if (described.value("name", std::string()) != read.GetName())
        faults.push_back(where + "named " + read.GetName());
    if (described.value("layer", 0u) != read.GetLayer())
        faults.push_back(where + "on layer " + std::to_string(read.GetLayer()));
    Transform* transform = read.QueryComponent<Transform>();
    if (transform == nullptr)
    {
        faults.push_back(where + "no transform");
        return;
    }
    const auto near = [](const Vector3f& a, const Vector3f& b) {
        // The limit applies to each axis on its own and absorbs the float rounding of text turned
        // into numbers.
        return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
    };
    if (!near(VectorOf(described, "position", Vector3f(0, 0, 0)), transform->GetLocalPosition()))
        faults.push_back(where + "at " + ResourceDump::Vector(transform->GetLocalPosition()));
    if (!near(VectorOf(described, "scale", Vector3f(1, 1, 1)), transform->GetLocalScale()))
        faults.push_back(where + "scaled " + ResourceDump::Vector(transform->GetLocalScale()));
    const Quaternionf expected = EulerDegrees(VectorOf(described, "rotation", Vector3f(0, 0, 0)));
    const Quaternionf actual = transform->GetLocalRotation();
    const float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // sign is dropped because q and -q are the same rotation. The limit of 1e-4 lets through a
    // difference of about 1.6 degrees.
    if (std::abs(std::abs(dot) - 1.0f) > 1e-4f)
        faults.push_back(where + "turned " + ResourceDump::Rotation(actual));

    std::vector<std::string> kinds;
    // Spelled just as ComponentKinds spells them, "script AuiButton" or "Camera", so the two lists
    // can be compared directly, order included.
    for (const Json& component : described.value("components", Json::array()))
        kinds.push_back(component.contains("script") ? "script " + component["script"].get<std::string>()
                                                     : component["type"].get<std::string>());
    const std::vector<std::string> readKinds = ComponentKinds(read);
    if (readKinds != kinds)
    {
        std::string list;
        for (const std::string& kind : readKinds)
            list += " [" + kind + "]";
        faults.push_back(where + "components" + list);
    }

    const Json children = described.value("children", Json::array());
    if (static_cast<int>(children.size()) != transform->GetChildrenCount())
    {
        // Children are paired by index, so with unequal counts one extra child would make each
        // later pair differ.
        faults.push_back(where + std::to_string(transform->GetChildrenCount()) + " children, described " +
                         std::to_string(children.size()));
        return;
    }
    for (size_t i = 0; i < children.size(); ++i)
    {
        Tovak::GameObject* child = transform->GetChild(static_cast<int>(i))->GetGameObject();
        // Uses the described name, so a child read back under a wrong name is still reported at
        // the place the description gives it.
        const std::string childPath = path + "/" + children[i].value("name", std::string());
        if (child == nullptr)
            faults.push_back(childPath + ": missing");
        else
            Compare(children[i], *child, childPath, faults);
    }
}
} // namespace

TEST(PrefabRoundTrip, EveryDescribedPrefabReadsBackFromTheGameBundleAsDescribed)
{
    TestTempFolder bundle;
    const ProgramRun build =
        RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --game --data '" + bundle.Join("Data") + "'");
    // Without a finished bundle the rest has nothing to read, so the builder's own output is shown
    // and the test stops.
    ASSERT_EQ(build.status, 0) << build.output;
    const std::vector<Described> prefabs = DescribedPrefabs();
    // The loop below passes on an empty list. These three paths, one from the fixed entry and two
    // from the walked folders, show that the listing found its files.
    for (const char* path : {"Prefabs/UI/WorldMap", "Prefabs/Units/Hero", "Prefabs/Scenes/Scene_Field00"})
        ASSERT_TRUE(std::any_of(prefabs.begin(), prefabs.end(), [&](const Described& d) { return d.path == path; }))
            << path;
    const std::string dataFolder = bundle.Join("Data");
    const std::string bundleFolder = bundle.Path();
    // The order matters: the engine is initialised on the bundle, then the resource manager is
    // loaded from mainData, at a local id one above its manager index, and set in the context
    // before the first lookup by path.
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(PlayerInitEngineNoGraphics(dataFolder, bundleFolder));
        Object* manager = PPtrToAnyObject(
            GetPersistentManager().GetInstanceIDFromPathAndLocalID("mainData", kResourceManager + 1));
        ASSERT_NE(manager, nullptr);
        SetManagerInContext(kResourceManager, static_cast<ResourceManager*>(manager));
        for (const Described& prefab : prefabs)
        {
            // Ties each failure in this round to its description.
            SCOPED_TRACE(prefab.file);
            std::ifstream file(prefab.file);
            // With exceptions off, a missing or malformed file gives a discarded value, which is
            // no object and fails the assertion below.
            const Json description = Json::parse(file, nullptr, false);
            ASSERT_TRUE(description.is_object() && description["objects"].size() == 1u);
            auto* root = static_cast<Tovak::GameObject*>(FindResourceOfPath(prefab.path, &AcceptGameObject, nullptr));
            ASSERT_NE(root, nullptr) << prefab.path;
            std::vector<std::string> faults;
            Compare(description["objects"][0], *root, prefab.path, faults);
            for (const std::string& fault : faults)
                ADD_FAILURE() << fault;
        }
    });
}
