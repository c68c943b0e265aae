/*
 * Tests two ways of finding objects by name: a manager that maps resource paths to references and
 * preloads dependencies, and a table of built-in resources looked up by exact name and class. The
 * path functions reach their manager through a context slot, which the first fixture fills and
 * empties again. Tests that need stored objects build a serialized file in a temporary folder and
 * create a persistent manager that turns a path and local ID into an instance ID, from which the
 * object is loaded on demand.
 */
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Serialize/SerializedFileTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Makes a reference from a bare instance ID. No object has to exist for it, which is why the
// ordering tests can use invented IDs such as 30 and 12.
PPtr<Object> Ref(int instanceID)
{
    PPtr<Object> pointer;
    pointer.SetInstanceID(instanceID);
    return pointer;
}

// Walks the half-open range, so a path that was not found gives an empty list and equal keys
// appear once per entry.
std::vector<std::string> Keys(ResourceManager::Range range)
{
    std::vector<std::string> keys;
    for (auto i = range.first; i != range.second; ++i)
        keys.push_back(i->first);
    return keys;
}

// Reads only the ID held in each reference and does not follow it, so invented IDs can be listed
// too.
std::vector<int> IDs(ResourceManager::Range range)
{
    std::vector<int> ids;
    for (auto i = range.first; i != range.second; ++i)
        ids.push_back(i->second.GetInstanceID());
    return ids;
}

// The filter passed to the path functions: returning the candidate accepts it, null rejects it. It
// compares exact class IDs, so an object of a derived class would be rejected.
Object* AcceptSerialThings(Object& candidate, void*)
{
    return candidate.GetClassID() == SerialThing::GetClassIDStatic() ? &candidate : nullptr;
}

class ResourceManagers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSerialThingRegistered();
        m_Manager = NewTestObject<ResourceManager>();
        // FindResourceOfPath and FindAllResourcesOfPath take no manager argument; they use
        // whatever sits in this slot.
        SetManagerInContext(kResourceManager, m_Manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is destroyed, so it does not point at a dead
        // object.
        SetManagerInContext(kResourceManager, nullptr);
        DestroySingleObject(m_Manager);
        // Looked up again by ID because a recorded ID may have no live object, as with the stored
        // object that the preload test leaves unloaded.
        for (int id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroySingleObject(object);
    }
    int NewThing()
    {
        SerialThing* thing = NewTestObject<SerialThing>();
        m_Made.push_back(thing->GetInstanceID());
        return thing->GetInstanceID();
    }

    ResourceManager* m_Manager = nullptr;
    std::vector<int> m_Made;
};

TEST_F(ResourceManagers, ReadKeepsFileOrderOfEqualKeysAndSortsDependencies)
{
    ResourceManager* source = NewTestObject<ResourceManager>();
    source->GetContainer().insert({"b/x", Ref(30)});
    // The equal keys go in as 12 and then 8. Since this is not ascending, getting {12, 8} back
    // shows that insertion order survives and that IDs do not break the tie.
    source->GetContainer().insert({"a", Ref(12)});
    source->GetContainer().insert({"a", Ref(8)});
    source->GetDependentAssets().push_back({Ref(40), {Ref(2), Ref(4)}});
    source->GetDependentAssets().push_back({Ref(10), {Ref(6)}});
    ByteArray bytes{LabelledAllocator<uint8_t>(kMemSerialization)};
    SerializeObjectToBuffer(*source, bytes, 0);
    // The source is gone before reading starts, so everything found in m_Manager came from the
    // bytes.
    DestroySingleObject(source);

    DeserializeObjectFromBuffer(*m_Manager, bytes, 0);
    EXPECT_EQ(Keys(m_Manager->GetAllResources()), (std::vector<std::string>{"a", "a", "b/x"}));
    // The query is folded to lowercase before the comparison, so "A" finds the key "a".
    EXPECT_EQ(IDs(m_Manager->GetPathRange("A")), (std::vector<int>{12, 8}));
    EXPECT_EQ(IDs(m_Manager->GetPathRange("B/X")), (std::vector<int>{30}));
    EXPECT_TRUE(Keys(m_Manager->GetPathRange("c")).empty());
    ASSERT_EQ(m_Manager->GetDependentAssets().size(), 2u);
    // The entries were written as 40 and then 10 and come back ordered by the object's ID. The two
    // dependencies now at index 1 show that each list moved along with its owner.
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Object.GetInstanceID(), 10);
    EXPECT_EQ(m_Manager->GetDependentAssets()[1].m_Dependencies.size(), 2u);
    EXPECT_TRUE(m_Manager->IgnoreInUnusedAssetScan());
}

TEST_F(ResourceManagers, PathsFoldOnlyAsciiLetters)
{
    // In UTF-8, C3 89 is a capital E with acute accent and C3 A9 the small one. Folding turns
    // "CAF" into "caf" but leaves those bytes alone, so the first query matches and the second
    // does not.
    m_Manager->GetContainer().insert({"caf\xC3\x89", Ref(2)});
    EXPECT_EQ(IDs(m_Manager->GetPathRange("CAF\xC3\x89")), (std::vector<int>{2}));
    EXPECT_TRUE(IDs(m_Manager->GetPathRange("caf\xC3\xA9")).empty());
}

TEST_F(ResourceManagers, LoadOneTakesTheFirstAcceptedEntryAndLoadAllFollowsThePathRule)
{
    TestConcreteThing* other = NewTestObject<TestConcreteThing>();
    m_Made.push_back(other->GetInstanceID());
    const int dir = NewThing();
    const int below = NewThing();
    const int sibling = NewThing();
    // Three entries share the key "dir": one of another class, one the filter accepts and one
    // whose ID belongs to no object. The lookups have to pass over the first and the last.
    m_Manager->GetContainer().insert({"dir", Ref(other->GetInstanceID())});
    m_Manager->GetContainer().insert({"dir", Ref(dir)});
    m_Manager->GetContainer().insert({"dir", Ref(123456)});
    m_Manager->GetContainer().insert({"dir/a", Ref(below)});
    // "dirt" begins with "dir" but has no slash after it, so it does not count as lying below that
    // path.
    m_Manager->GetContainer().insert({"dirt", Ref(sibling)});

    EXPECT_EQ(FindResourceOfPath("Dir", &AcceptSerialThings, nullptr), FindObjectByInstanceId(dir));
    EXPECT_EQ(FindResourceOfPath("nothing", &AcceptSerialThings, nullptr), nullptr);

    std::vector<Object*> found;
    FindAllResourcesOfPath("DIR", &AcceptSerialThings, nullptr, found);
    EXPECT_EQ(found, (std::vector<Object*>{FindObjectByInstanceId(dir), FindObjectByInstanceId(below)}));
    found.clear();
    FindAllResourcesOfPath("", &AcceptSerialThings, nullptr, found);
    // The empty path covers the whole container: dir, dir/a and dirt yield one accepted object
    // each, which makes three.
    EXPECT_EQ(found.size(), 3u);
}

// Data without a resource manager (a script's Resources.Load there) finds nothing.
TEST_F(ResourceManagers, WithoutTheManagerNothingIsFound)
{
    // A matching entry does exist, so finding nothing can only be due to the empty slot.
    m_Manager->GetContainer().insert({"dir", Ref(NewThing())});
    SetManagerInContext(kResourceManager, nullptr);
    EXPECT_EQ(FindResourceOfPath("dir", &AcceptSerialThings, nullptr), nullptr);
    std::vector<Object*> found;
    FindAllResourcesOfPath("", &AcceptSerialThings, nullptr, found);
    EXPECT_TRUE(found.empty());
    SetManagerInContext(kResourceManager, m_Manager);
}

TEST_F(ResourceManagers, PreloadDependenciesVisitsEachEntryOnceAndDescendsThroughLiveObjects)
{
    TestTempFolder folder;
    SerializedFileBuilder builder;
    for (int localID = 1; localID <= 5; ++localID)
    {
        // Each object lives only long enough to be written, so nothing from the file is alive when
        // preloading starts.
        SerialThing* thing = NewTestObject<SerialThing>();
        builder.AddObject(localID, thing->GetClassID(), SerializedFileBuilder::ObjectBytes(*thing, 0));
        DestroySingleObject(thing);
    }
    const std::string path = folder.WriteFile("resources.assets", builder.Build());
    PathNamePersistentManager persistent(2);
    // Element 0 is unused, so a local ID can serve directly as the index.
    std::vector<int> id(6, 0);
    for (int localID = 1; localID <= 5; ++localID)
    {
        // Assigns an instance ID without loading the object, so the ID can be recorded for
        // TearDown even if the object is never loaded.
        id[static_cast<size_t>(localID)] = persistent.GetInstanceIDFromPathAndLocalID(path, localID);
        m_Made.push_back(id[static_cast<size_t>(localID)]);
    }
    // 1 -> {2, 3}; 2 -> {1} (a cycle); 3 (alive) -> {4}; 5 is listed nowhere.
    m_Manager->GetDependentAssets() = {{Ref(id[2]), {Ref(id[1])}},
                                       {Ref(id[1]), {Ref(id[2]), Ref(id[3])}},
                                       {Ref(id[3]), {Ref(id[4])}}};
    // The list was assigned directly and not read from data, so the test has to sort it. The long
    // chain further down is built in ascending order already.
    m_Manager->SortDependentAssets();
    // Object 3 is loaded beforehand, so object 4 can only be reached by going on through something
    // already alive.
    auto* alive = static_cast<SerialThing*>(LoadObjectByInstanceId(id[3]));
    ASSERT_NE(alive, nullptr);

    // Starting at 1, the walk loads 2, whose own entry loads 1 and closes the cycle. Object 3 is
    // already there, but its entry is still followed and loads 4.
    m_Manager->PreloadDependencies(id[1]);
    for (int localID : {1, 2, 4})
    {
        auto* thing = static_cast<SerialThing*>(FindObjectByInstanceId(id[static_cast<size_t>(localID)]));
        ASSERT_NE(thing, nullptr) << localID;
        // A single recorded mode means that the object was finished once, even for 1 and 2, which
        // refer to each other.
        EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{1})) << localID;
    }
    EXPECT_EQ(alive->afterLoadModes, (std::vector<int>{1}));
    EXPECT_EQ(FindObjectByInstanceId(id[5]), nullptr);

    // A chain far deeper than any native stack would take.
    m_Manager->GetDependentAssets().clear();
    // Each entry names the next: 1000002 depends on 1000004, and so on up to 1400000. The last
    // dependency, 1400002, has no entry of its own and ends the walk. No objects stand behind
    // these IDs, so the check is simply that the call returns.
    for (int i = 1; i <= 200000; ++i)
        m_Manager->GetDependentAssets().push_back({Ref(1000000 + 2 * i), {Ref(1000000 + 2 * (i + 1))}});
    m_Manager->PreloadDependencies(1000002);
}

class DefaultResources : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSerialThingRegistered(); }

    DefaultResourceManager m_Table;
};

TEST_F(DefaultResources, NothingBeforeTheTableIsFilled)
{
    // An unfilled table returns null without logging, so a lookup made too early is told apart
    // from a resource that fails to load.
    PathNamePersistentManager persistent(2);
    LogCapture log;
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Arial.ttf"), nullptr);
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Internal-Halo.shader"), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(DefaultResources, LookupsByExactNameAndClass)
{
    TestTempFolder folder;
    SerializedFileBuilder builder;
    // The engine version in the file does not match, and the resources are still expected to load.
    builder.engineVersion = "some other version";
    Tovak::Material* material = NewTestObject<Tovak::Material>();
    // 10100 is the local ID that the table gives the row for "Arial.ttf" with the material class,
    // as checked below, so this material is what that lookup returns.
    builder.AddObject(10100, material->GetClassID(), SerializedFileBuilder::ObjectBytes(*material, 0));
    DestroySingleObject(material);
    // Listed as a material, stored as something else.
    SerialThing* thing = NewTestObject<SerialThing>();
    builder.AddObject(10301, thing->GetClassID(), SerializedFileBuilder::ObjectBytes(*thing, 0));
    DestroySingleObject(thing);
    const std::string file = folder.WriteFile("tovak default resources", builder.Build());

    PathNamePersistentManager persistent(2);
    // Sends the built-in path to the temporary file. The key is lowercase although the table
    // reports the path with a capital L.
    persistent.SetPathRedirect("library/tovak default resources", file);
    m_Table.InitBuiltinResources();
    ASSERT_TRUE(m_Table.IsReady());
    EXPECT_EQ(m_Table.GetResourcePath(), "Library/tovak default resources");
    EXPECT_EQ(m_Table.GetRows().size(), 113u);
    // Sorted by name, then class.
    for (size_t i = 1; i < m_Table.GetRows().size(); ++i)
    {
        // One name may be listed under several classes, so the class ID breaks ties. Names are
        // compared bytewise, which makes upper and lower case sort apart.
        const int order = std::strcmp(m_Table.GetRows()[i - 1].name, m_Table.GetRows()[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && m_Table.GetRows()[i - 1].classID <= m_Table.GetRows()[i].classID));
    }
    auto row = m_Table.Find("Arial.ttf", Tovak::Material::GetClassIDStatic());
    ASSERT_NE(row, m_Table.GetRows().end());
    EXPECT_EQ(row->localID, 10100);
    // Registering loads nothing.
    EXPECT_EQ(FindObjectByInstanceId(row->instanceID), nullptr);

    LogCapture log;
    Object* arial = m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Arial.ttf");
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial->GetInstanceID(), row->instanceID);
    // A second request returns the object already loaded instead of making another.
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Arial.ttf"), arial);
    // Unlike resource paths, these names are not case-folded. Wrong case, a name not listed under
    // the requested class and an unknown name all find no row, and none of them logs anything.
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "arial.ttf"), nullptr);
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Normal-Diffuse.shader"), nullptr);
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "No Such Thing"), nullptr);
    EXPECT_EQ(log.Count(), 0u);

    // The row exists, but the object stored for it is a SerialThing and not a material, so the
    // caller gets null and one message is logged.
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Default-Particle.mat"), nullptr);
    EXPECT_EQ(log.Count("The resource Default-Particle.mat could not be loaded from the resource file!"), 1u);
    // The row of a material the file lacks.
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Default-Diffuse.mat"), nullptr);
    EXPECT_EQ(log.Count("The resource Default-Diffuse.mat could not be loaded from the resource file!"), 1u);
    EXPECT_EQ(log.Count(), 2u);
    // Clear empties the table but leaves loaded objects alive, which is why arial is still
    // destroyed by hand below.
    m_Table.Clear();
    EXPECT_FALSE(m_Table.IsReady());
    EXPECT_EQ(m_Table.GetResource(Tovak::Material::GetClassIDStatic(), "Arial.ttf"), nullptr);

    DestroySingleObject(arial);
    // The object of the wrong class may have been loaded before it was turned down, so it is
    // looked up by its ID and destroyed if it is there.
    if (Object* wrong = FindObjectByInstanceId(persistent.GetInstanceIDFromPathAndLocalID(
            "Library/tovak default resources", 10301)))
        DestroySingleObject(wrong);
}
} // namespace
