/*
 * Builds the demo data folder, spoils one thing in it, runs the player on it and compares the exit
 * status and printed lines with what is expected. Damage enters at one of two points: through the
 * builder's objects in a forked child before the main data is written, or through the files of the
 * finished bundle. Helpers that return a std::function make the file patches, and the fixture
 * applies both kinds in that order on a fresh bundle per case. The last two tests start the player
 * directly, because they need another bundle layout or extra checks.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The player on the demo data damaged one way at a time, as a hostile user would: each case ends
// with its error line and a sound default (status 0) or status 1, and never hangs (the run is
// bounded by timeout, whose status 124 fails the case).
namespace
{
using Bytes = std::vector<unsigned char>;

// The tables fill this by position, so reordering the fields breaks every row. A nullptr for
// adjust or patch becomes an empty std::function, meaning no damage at that point.
struct DamageCase
{
    const char* name;
    // In the builder, before the main data file is written.
    std::function<void(MainDataOptions&)> adjust;
    // On the written bundle.
    std::function<void(const TestTempFolder&)> patch;
    int status;
    // Neither order nor number of occurrences is checked. An entry may be just the tail of a
    // printed line: "sharedassets0.assets': too short." leaves out the path before it, which
    // differs from run to run.
    std::vector<std::string> lines;
};

// A file that cannot be opened gives an empty result, not an error, so callers must check the size
// or the content before they change anything.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file, so a shorter buffer leaves no old tail behind; CutFile depends on this.
// An empty buffer leaves a file of length 0.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lays the floats end to end in the machine's own byte order, unlike SetHeaderVersion, which puts
// the highest byte first. Three values give 12 bytes.
Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float value : values)
    {
        unsigned char raw[sizeof(float)];
        std::memcpy(raw, &value, sizeof(float));
        bytes.insert(bytes.end(), raw, raw + sizeof(float));
    }
    return bytes;
}

// The time manager's three settings in the main data file, found by their default values.
std::function<void(const TestTempFolder&)> PatchTimeSettings(float fixed, float maximum, float scale)
{
    // Captures by value, since the patch runs only after this function has returned. A failed
    // ASSERT inside leaves just the lambda.
    return [=](const TestTempFolder& bundle) {
        const std::string path = bundle.Join("Data/mainData");
        Bytes bytes = ReadBytes(path);
        // These must equal the written defaults bit for bit. If the engine's defaults change, the
        // search finds nothing and the case fails here instead of running on undamaged data.
        const Bytes defaults = FloatBytes({0.02f, 1.0f / 3.0f, 1.0f});
        auto at = std::search(bytes.begin(), bytes.end(), defaults.begin(), defaults.end());
        ASSERT_NE(at, bytes.end());
        // A second match would leave it unclear which bytes are the settings, so the pattern has
        // to be unique. Starting one byte after the first match finds overlapping ones too.
        ASSERT_EQ(std::search(at + 1, bytes.end(), defaults.begin(), defaults.end()), bytes.end());
        const Bytes damaged = FloatBytes({fixed, maximum, scale});
        // 12 bytes replace 12 bytes, so the file keeps its size and the offsets stored in it stay
        // right.
        std::copy(damaged.begin(), damaged.end(), at);
        WriteBytes(path, bytes);
    };
}

// The lambda keeps the name as a pointer, not a copy of its characters, so pass a string literal
// or something else that outlives the patch.
std::function<void(const TestTempFolder&)> CutFile(const char* name, size_t length)
{
    return [=](const TestTempFolder& bundle) {
        const std::string path = bundle.Join(std::string("Data/") + name);
        Bytes bytes = ReadBytes(path);
        // Strictly greater, so the cut really removes something; a length of 0 needs a file with
        // at least one byte.
        ASSERT_GT(bytes.size(), length);
        bytes.resize(length);
        WriteBytes(path, bytes);
    };
}

// The file removed, and with asFolder an empty folder in its place.
std::function<void(const TestTempFolder&)> RemoveFile(const char* name, bool asFolder)
{
    return [=](const TestTempFolder& bundle) {
        const std::string path = bundle.Join(std::string("Data/") + name);
        // remove returns false when there was nothing to delete, so this also proves that the
        // builder wrote the file and that the case changes the bundle.
        ASSERT_TRUE(std::filesystem::remove(path)) << path;
        if (asFolder)
        {
            ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
        }
    };
}

// Overwrites bytes 8 to 11, highest byte first: version 99 is stored as 0, 0, 0, 99. The rest of
// the file stays as built.
std::function<void(const TestTempFolder&)> SetHeaderVersion(const char* name, unsigned version)
{
    return [=](const TestTempFolder& bundle) {
        const std::string path = bundle.Join(std::string("Data/") + name);
        Bytes bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 12u);
        for (int i = 0; i < 4; ++i)
            bytes[8 + static_cast<size_t>(i)] = static_cast<unsigned char>(version >> (24 - 8 * i));
        WriteBytes(path, bytes);
    };
}

template <class T>
T* FindSceneObject(MainDataOptions& options)
{
    // Takes the first object whose class ID is exactly T's; an object of a derived class does not
    // match. That equality is what makes the static_cast valid. Callers must handle nullptr when
    // there is none.
    for (auto& [localID, object] : options.sceneObjects)
        if (object->GetClassID() == T::GetClassIDStatic())
            return static_cast<T*>(object);
    return nullptr;
}

// The component entry of the demo game object that points at an object of classID.
GameObject::ComponentPair* EntryOf(MainDataOptions& options, int classID)
{
    GameObject* gameObject = FindSceneObject<GameObject>(options);
    if (gameObject == nullptr)
        return nullptr;
    // Compares the class of the object pointed at, not the entry's own classID field, which is the
    // one the tests falsify. The result points into the container, so writing through it changes
    // what is saved, and it holds only while the container is not resized.
    for (GameObject::ComponentPair& pair : gameObject->GetComponentContainer())
        if (pair.component.Resolve() != nullptr && pair.component.Resolve()->GetClassID() == classID)
            return &pair;
    return nullptr;
}

// Keeps no state: each row gets its own bundle, so damage cannot carry over to the next row, at
// the price of a build and a player start per row.
class DamagedData : public ::testing::Test
{
protected:
    // The demo bundle, damaged, then run for a few frames with its own sandbox and preferences.
    ProgramRun Run(const DamageCase& damage)
    {
        TestTempFolder bundle;
        std::filesystem::create_directories(bundle.Join("Data"));
        // A link, not a copy: a patch that wrote below Data/Managed would change the shared
        // assemblies for every later test. The patches above touch only entries directly in Data.
        std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
        const std::string dataFolder = bundle.Join("Data");
        const std::string shaders = DefaultBuiltinShaderFolder(BuildFolder());
        // The engine is set up in a child process, so its global state ends there and the next row
        // can set it up again. What adjust changes in memory is seen only in the child; the files
        // written are what reaches the player.
        EXPECT_IN_FORKED_CHILD({
            InitializeDataBuilderEngine();
            std::string error;
            ASSERT_TRUE(BuildDemoDataFolder(dataFolder, shaders, error, damage.adjust)) << error;
        });
        // Has to follow the build, since patches read and rewrite finished files. Calling an empty
        // std::function would throw, hence the test.
        if (damage.patch)
            damage.patch(bundle);
        // The timeouts here only guard against a hang: under a CPU hog a start-up took over 60 s.
        return RunProgram("timeout 180 env " + DemoPlayerCommand(bundle, "--frames 3"));
    }

    void RunTable(const std::vector<DamageCase>& cases)
    {
        // A missing player stops the whole table at once, while the EXPECT checks below let the
        // remaining rows run after one fails.
        ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
        for (const DamageCase& damage : cases)
        {
            const ProgramRun run = Run(damage);
            EXPECT_EQ(run.status, damage.status) << damage.name << "\n" << run.output;
            // The added newline ties the text to the end of a line: without it "DemoMover:
            // started, run 1" would also match "run 12".
            for (const std::string& line : damage.lines)
                EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << damage.name << ": " << line << "\n"
                                                                           << run.output;
        }
    }
};

// NaN compares false with every bound, so a check that only rejects values below a minimum or
// above a maximum lets it through; it needs its own row.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Expected where the script must still start despite the damage. The row that stores the script as
// a Transform leaves it out, as that script's entry is dropped.
const char* const kGameRan = "DemoMover: started, run 1";
} // namespace

TEST_F(DamagedData, TimeSettingsThatWouldStallAFrameAreReplacedByTheDefaults)
{
    const std::string fixed = "TimeManager: \"Fixed Timestep\" of ";
    // Each row changes one setting and keeps the other two at their defaults, so the message can
    // only come from that one. A maximum of 0.001 is positive but lies below the fixed step of
    // 0.02, so its limit depends on the other setting.
    RunTable({
        {"fixed step 0", nullptr, PatchTimeSettings(0.0f, 1.0f / 3.0f, 1.0f), 0,
         {fixed + "0 is out of range; using 0.02 instead.", kGameRan}},
        {"fixed step -1", nullptr, PatchTimeSettings(-1.0f, 1.0f / 3.0f, 1.0f), 0,
         {fixed + "-1 is out of range; using 0.02 instead.", kGameRan}},
        {"fixed step 1e-30", nullptr, PatchTimeSettings(1e-30f, 1.0f / 3.0f, 1.0f), 0,
         {fixed + "1e-30 is out of range; using 0.02 instead.", kGameRan}},
        {"fixed step NaN", nullptr, PatchTimeSettings(kNaN, 1.0f / 3.0f, 1.0f), 0,
         {fixed + "nan is out of range; using 0.02 instead.", kGameRan}},
        {"maximum below the fixed step", nullptr, PatchTimeSettings(0.02f, 0.001f, 1.0f), 0,
         {"TimeManager: \"Maximum Allowed Timestep\" of 0.001 is out of range; using 0.333333 instead.", kGameRan}},
        {"time scale 1e30", nullptr, PatchTimeSettings(0.02f, 1.0f / 3.0f, 1e30f), 0,
         {"TimeManager: \"m_TimeScale\" of 1e+30 is out of range; using 1 instead.", kGameRan}},
    });
}

TEST_F(DamagedData, CyclicHierarchiesAreRefusedWhenTheLevelIsRead)
{
    // A hierarchy link is held on both sides, as the child's parent and in the parent's child
    // list. Both are set here, so the reader has two links to refuse.
    const auto ownFather = [](MainDataOptions& options) {
        Transform* transform = FindSceneObject<Transform>(options);
        ASSERT_NE(transform, nullptr);
        transform->SetParentInternal(transform);
        transform->GetChildrenInternal().push_back(CachedPPtr<Transform>(transform));
    };
    // A second game object, each transform the other's father and child.
    const auto twoCycle = [](MainDataOptions& options) {
        Transform* first = FindSceneObject<Transform>(options);
        ASSERT_NE(first, nullptr);
        GameObject* other = CreateGameObject("Other", "Transform", nullptr);
        ASSERT_NE(other, nullptr);
        Transform* second = other->QueryComponent<Transform>();
        ASSERT_NE(second, nullptr);
        // The scene list and the store must give an object the same number, 900 for the game
        // object and 901 for its Transform, and the demo scene must not use these numbers itself.
        options.sceneObjects.emplace_back(900, other);
        options.sceneObjects.emplace_back(901, second);
        options.store->Assign(*other, "mainData", 900);
        options.store->Assign(*second, "mainData", 901);
        first->SetParentInternal(second);
        second->SetParentInternal(first);
        first->GetChildrenInternal().push_back(CachedPPtr<Transform>(second));
        second->GetChildrenInternal().push_back(CachedPPtr<Transform>(first));
    };
    // In the cycle of two, dropping Demo's parent link leaves Other as a plain child of Demo.
    // Other still lists Demo, whose parent it no longer is, so the second line names Other. With
    // one transform, both lines name Demo.
    RunTable({
        {"its own father and child", ownFather, nullptr, 0,
         {"Transform of game object 'Demo' is its own ancestor; its parent link is dropped.",
          "Transform of game object 'Demo' lists a child whose parent it is not; the link is dropped.", kGameRan}},
        {"a cycle of two", twoCycle, nullptr, 0,
         {"Transform of game object 'Demo' is its own ancestor; its parent link is dropped.",
          "Transform of game object 'Other' lists a child whose parent it is not; the link is dropped.", kGameRan}},
    });
}

TEST_F(DamagedData, ComponentEntriesMustNameTheirComponentsClass)
{
    // Only the class noted in the entry changes; the object stays a Transform. The message gives
    // the noted class first and the real one second.
    const auto transformAsScript = [](MainDataOptions& options) {
        GameObject::ComponentPair* entry = EntryOf(options, Transform::GetClassIDStatic());
        ASSERT_NE(entry, nullptr);
        entry->classID = MonoBehaviour::GetClassIDStatic();
    };
    const auto scriptAsTransform = [](MainDataOptions& options) {
        GameObject::ComponentPair* entry = EntryOf(options, MonoBehaviour::GetClassIDStatic());
        ASSERT_NE(entry, nullptr);
        entry->classID = Transform::GetClassIDStatic();
    };
    RunTable({
        {"a Transform stored as a script", transformAsScript, nullptr, 0,
         {"Game object 'Demo' lists a component as MonoBehaviour, but it is a Transform; the entry is dropped.",
          kGameRan}},
        {"a script stored as a Transform", scriptAsTransform, nullptr, 0,
         {"Game object 'Demo' lists a component as Transform, but it is a MonoBehaviour; the entry is dropped."}},
    });
}

TEST_F(DamagedData, DamagedFilesNameTheFileAndEndTheStartUp)
{
    // The name is appended to "Managed/", so "." yields "Managed/.", a path that exists but is a
    // folder.
    const auto engineAssemblyIsAFolder = [](MainDataOptions& options) { options.assemblyNames[0] = "."; };
    // How far the start-up gets depends on the file: bad main data ends it at engine
    // initialization, bad shared assets at the first level load, and missing default resources let
    // the game run with status 0. A cut at 10 falls inside the version field at bytes 8 to 11.
    RunTable({
        // Without the engine assembly no script can run: the start-up ends.
        {"an engine assembly name naming a folder", engineAssemblyIsAFolder, nullptr, 1,
         {"Failed loading assembly Managed/.", "Loading script assembly \"Managed/.\" failed!",
          "PlayerInitEngineGraphics: PlayerLoadGlobalManagers: the engine assembly \"Managed/.\" could not be "
          "loaded",
          "   gfx intialization failed"}},
        {"shared assets cut inside the header", nullptr, CutFile("sharedassets0.assets", 10), 1,
         {"' could not be loaded because the file 'sharedassets0.assets' it needs is damaged.",
          "   first level load failed"}},
        {"shared assets of length 0", nullptr, CutFile("sharedassets0.assets", 0), 1,
         {"sharedassets0.assets': too short.", "   first level load failed"}},
        {"shared assets of an unsupported version", nullptr, SetHeaderVersion("sharedassets0.assets", 99), 1,
         {"sharedassets0.assets': unsupported version 99."}},
        {"shared assets missing", nullptr, RemoveFile("sharedassets0.assets", false), 1,
         {"sharedassets0.assets': the file does not exist.",
          "' could not be loaded because the file 'sharedassets0.assets' it needs is damaged.",
          "   first level load failed"}},
        {"shared assets a folder", nullptr, RemoveFile("sharedassets0.assets", true), 1,
         {"sharedassets0.assets': it is a folder, not a file.", "   first level load failed"}},
        // Like a default-resources file of length 0: named, and the built-in assets are missing.
        {"default resources missing", nullptr, RemoveFile("tovak default resources", false), 0,
         {"tovak default resources': the file does not exist.", kGameRan}},
        {"main data cut after its header", nullptr, CutFile("mainData", 300), 1,
         {"mainData': header sizes do not fit the file.", "   engine intialization failed"}},
    });
}

// Someone else's file given as the preferences is read as nothing, kept byte for byte, and the
// store says so once.
TEST_F(DamagedData, APreferencesFileOfRandomBytesIsLeftAsItIs)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    std::mt19937 random(41);
    Bytes noise(4096);
    for (unsigned char& byte : noise)
        byte = static_cast<unsigned char>(random());
    const std::string prefs = bundle.WriteFile("prefs.plist", noise);

    const ProgramRun run = RunProgram("timeout 180 env " + DemoPlayerCommand(bundle, "--frames 3"));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string warning = "The preferences file " + prefs +
                                " is not a preferences file; it is kept as it is and changes are not saved";
    size_t count = 0;
    // Counts the matches, because a single find would also pass if the warning came again with
    // each attempt to save.
    for (size_t at = run.output.find(warning); at != std::string::npos; at = run.output.find(warning, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << run.output;
    // Compared after the player has ended, so a write during shutdown would show as well.
    EXPECT_EQ(ReadBytes(prefs), noise);
    // The player ends without waiting on the script runtime's teardown.
    EXPECT_EQ(run.output.find("Waiting on threads to park"), std::string::npos) << run.output;
}

// A relative bundle is taken against the folder the player starts in.
TEST_F(DamagedData, ARelativeBundlePathRunsTheDemo)
{
    TestTempFolder root;
    std::filesystem::create_directories(root.Join("game"));
    // The steps are joined with &&, so the status is that of the first one to fail and the builder
    // runs only once its folder and link exist.
    const ProgramRun built = RunProgram("mkdir -p '" + root.Join("game/Data") + "' && ln -s '" +
                                        std::string(TOVAK_TEST_MANAGED_DIR) + "' '" + root.Join("game/Data/Managed") +
                                        "' && '" + BuildFolderProgram("TovakDataBuilder") + "' --data '" +
                                        root.Join("game/Data") + "'");
    ASSERT_EQ(built.status, 0) << built.output;
    // Sandbox and preferences use the root folder's path, leaving the bundle as the argument that
    // depends on cd. Both commands share them, and the line looked for below stops before the run
    // number.
    const std::string player = "TOVAK_SANDBOX_ROOT='" + root.Join("Sandbox") + "' timeout 180 '" +
                               BuildFolderProgram("TovakPlayer") + "' --prefs '" + root.Join("prefs.plist") +
                               "' --frames 2 --bundle ";
    // The same bundle is named once from its parent folder, as "game", and once from inside, as
    // ".".
    for (const std::string& command : {"cd '" + root.Path() + "' && " + player + "game",
                                       "cd '" + root.Join("game") + "' && " + player + "."})
    {
        const ProgramRun run = RunProgram(command);
        EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
        EXPECT_NE(run.output.find("DemoMover: started, run "), std::string::npos) << command << "\n" << run.output;
    }
}
