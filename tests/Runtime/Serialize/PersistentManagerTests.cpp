/*
 * Writes small serialized files into a temporary folder and reads them back through
 * PathNamePersistentManager, checking the IDs, objects and log lines that come out. A typical test
 * writes its files, constructs a manager, asks it for the instance ID of a path and local ID, and
 * passes that ID to LoadObjectByInstanceId. That function takes no manager: it reaches the one
 * that installed itself on construction, so a manager has to be alive during the load. The tests
 * destroy the objects they load.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "SerializedFileTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
class PersistentManagers : public ::testing::Test
{
protected:
    // A SerialThing can be created once its class is registered. This runs before each test in the
    // process, so the call has to tolerate repetition.
    void SetUp() override { EnsureSerialThingRegistered(); }

    // A file of SerialThings with local IDs 1..count; thing 1 refers to (targetFileID, targetPathID).
    std::string WriteThings(const std::string& name, int count, int targetFileID = 0, int targetPathID = 0,
                            const std::vector<std::string>& externals = {}, const char* version = "3.5.6f4")
    {
        // Thing i is stored under local ID i with number 100 + i, so a loaded number tells which
        // object was read: 103 is thing 3. With the default target (0, 0), thing 1 refers to
        // nothing.
        SerializedFileBuilder builder;
        builder.engineVersion = version;
        for (int i = 1; i <= count; ++i)
        {
            SerialThing* thing = NewTestObject<SerialThing>();
            thing->m_Number = 100 + i;
            // The reference is patched into the finished bytes and not set on the object, because
            // the file stores a file ID and path ID while the live member holds an instance ID.
            // This also lets a test write pairs that match no object.
            std::vector<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*thing, 0);
            if (i == 1)
            {
                // The reference is the last eight bytes: file ID, then path ID.
                std::memcpy(&bytes[bytes.size() - 8], &targetFileID, 4);
                std::memcpy(&bytes[bytes.size() - 4], &targetPathID, 4);
            }
            builder.AddObject(i, thing->GetClassID(), bytes);
            // The bytes are already copied, so the live object can go; what a test loads later
            // comes from the file alone.
            DestroySingleObject(thing);
        }
        // The order matters: the first external becomes file ID 1, while file ID 0 means the file
        // itself.
        for (const std::string& external : externals)
            builder.AddExternal(external);
        return m_Folder.WriteFile(name, builder.Build());
    }

    // The files have to stay on disk while a test runs, since an on-demand load opens them later
    // than the request for an ID.
    TestTempFolder m_Folder;
};

// Path indices count up from 0 in order of insertion. Letter case does not make a new path, and
// the first spelling is the one handed back.
TEST_F(PersistentManagers, PathTable)
{
    PathNamePersistentManager manager(2);
    EXPECT_EQ(manager.InsertPathName("Assets/Level.Assets", true), 0);
    EXPECT_EQ(manager.InsertPathName("assets/level.assets", true), 0);
    EXPECT_EQ(manager.PathIDToPathName(0), "Assets/Level.Assets");
    // With false, an unknown path is looked up without being added: the result is -1 and the count
    // stays at 1. The same call with true then adds it as index 1.
    EXPECT_EQ(manager.InsertPathNameInternal("other", false), -1);
    EXPECT_EQ(manager.GetStreamCount(), 1);
    EXPECT_EQ(manager.InsertPathNameInternal("other", true), 1);
    EXPECT_EQ(manager.GetStreamCount(), 2);
    const FileIdentifier identifier = manager.PathIDToFileIdentifier(1);
    EXPECT_EQ(identifier.pathName, "other");
    EXPECT_EQ(identifier.type, 0);
    EXPECT_EQ(identifier.bufferedPath, "");
}

// The inner scope ends the manager's life, after which both global pointers must be null again.
// The other tests rely on this, since they create managers of their own in the same process.
TEST_F(PersistentManagers, InstallsItselfBehindTheObjectModel)
{
    {
        PathNamePersistentManager manager(2);
        EXPECT_EQ(GetPersistentObjectStore(), &manager);
        EXPECT_EQ(GetPersistentManagerPtr(), &manager);
    }
    EXPECT_EQ(GetPersistentObjectStore(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

TEST_F(PersistentManagers, LoadsOnDemandAndResolvesReferencesAcrossFiles)
{
    // The shared file is written first because its path becomes the external of the level file.
    // Target (1, 3) then means local ID 3 in that external, the thing numbered 103.
    const std::string shared = WriteThings("shared.assets", 3);
    const std::string level = WriteThings("level.assets", 2, 1, 3, {shared});
    PathNamePersistentManager manager(2);
    // IDs start above those of objects earlier cases of the process left alive (0 when none).
    const int base = manager.GetRemapper().GetHighestInstanceID();
    // Asking for an ID registers the path and the key but leaves the file closed; the first load
    // opens it.
    const int first = manager.GetInstanceIDFromPathAndLocalID(level, 1);
    EXPECT_EQ(first, base + 2);
    EXPECT_FALSE(manager.IsStreamLoaded(level));

    LogCapture log;
    Object* object = LoadObjectByInstanceId(first);
    ASSERT_NE(object, nullptr);
    auto* thing = static_cast<SerialThing*>(object);
    EXPECT_EQ(thing->GetInstanceID(), first);
    EXPECT_TRUE(thing->IsPersistent());
    EXPECT_EQ(thing->m_Number, 101);
    EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{1}));
    EXPECT_EQ(FindObjectByInstanceId(first), object);
    EXPECT_TRUE(manager.IsStreamLoaded(level));
    // A stream opened on demand counts as loaded but not as explicitly loaded, which is the state
    // LoadStreamFromFile gives.
    EXPECT_FALSE(manager.IsPathExplicitlyLoaded(level));
    EXPECT_EQ(manager.GetHighestLocalID(manager.InsertPathName(level, false)), 2);

    // File ID 1 is the shared file; the reference got its ID when the object was read.
    const int target = thing->m_Target.GetInstanceID();
    // Thing 1 took base + 2, so the next new key, local ID 3 of the shared file, gets the next
    // even number.
    EXPECT_EQ(target, base + 4);
    EXPECT_EQ(manager.GetPathNameOfInstanceID(target), shared);
    Object* referenced = LoadObjectByInstanceId(target);
    ASSERT_NE(referenced, nullptr);
    EXPECT_EQ(static_cast<SerialThing*>(referenced)->m_Number, 103);
    EXPECT_EQ(log.Count(), 0u);

    std::set<int> loaded;
    // The level file holds two things, but thing 2 was not loaded and the referenced object
    // belongs to the shared file, so one ID remains.
    manager.CollectLoadedInstanceIDsOfPath(level, loaded);
    EXPECT_EQ(loaded, (std::set<int>{first}));
    DestroySingleObject(object);
    DestroySingleObject(referenced);
}

TEST_F(PersistentManagers, ReferencesThatNameNothingReadAsZero)
{
    struct Case
    {
        int fileID;
        int pathID;
    };
    // Path ID 0 means no object, in the own file as in the external. In the last case file ID 5
    // lies beyond the single external, so there is no file to look in. The owner still loads in
    // all three cases.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{5, 2}})
    {
        const std::string level = WriteThings("refs.assets", 2, c.fileID, c.pathID, {"elsewhere.assets"});
        // Declared inside the loop, so the manager of one case is gone before the next case
        // rewrites the file and installs its own.
        PathNamePersistentManager manager(2);
        Object* object = LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(level, 1));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<SerialThing*>(object)->m_Target.GetInstanceID(), 0) << c.fileID << "," << c.pathID;
        DestroySingleObject(object);
    }
}

// Things 1 and 3 refer to entry 2 of their own file, which the file's object table describes.
// A reference the table contradicts (the entry is marked destroyed, or holds a class the
// reference's type cannot hold) reads as none, and the file is named once as corrupted.
TEST_F(PersistentManagers, AReferenceItsOwnFileContradictsReadsAsNoneAndNamesTheFileOnce)
{
    // The field kept tells whether the reference should have a non-zero ID; found is the middle
    // part of the expected log line, or null where nothing may be logged.
    struct Case
    {
        const char* what;
        int classID;
        uint16_t destroyed;
        bool kept;
        const char* found;
    };
    // Both 1 and 0xff count as destroyed, and the mark decides before the class: the entry of
    // class -1 is reported as destroyed. A known class that does not fit is reported by name.
    // Class 4321 cannot be compared with the reference's type, so the table contradicts nothing
    // and the reference is kept.
    const Case cases[] = {
        {"a thing", SerialThing::GetClassIDStatic(), 0, true, nullptr},
        {"an entry marked destroyed", SerialThing::GetClassIDStatic(), 1, false, "finds an entry marked destroyed"},
        {"a destroyed entry of a damaged class", -1, 0xff, false, "finds an entry marked destroyed"},
        {"a game manager", GameManager::GetClassIDStatic(), 0, false, "finds an object of class GameManager"},
        {"a class this runtime does not know", 4321, 0, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder;
        for (int i = 1; i <= 3; ++i)
        {
            SerialThing* thing = NewTestObject<SerialThing>();
            std::vector<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*thing, 0);
            const int32_t fileID = 0;
            // Entry 2 refers to nothing itself, so a message has to come from things 1 and 3.
            const int32_t pathID = i == 2 ? 0 : 2;
            std::memcpy(&bytes[bytes.size() - 8], &fileID, 4);
            std::memcpy(&bytes[bytes.size() - 4], &pathID, 4);
            // Entry 2 alone takes the class under test, and its bytes remain those of a
            // SerialThing. That is enough, because the table entry is what is checked and the test
            // does not load entry 2.
            SerializedFileBuilder::ObjectEntry& entry =
                builder.AddObject(i, static_cast<int16_t>(i == 2 ? c.classID : thing->GetClassID()), bytes);
            if (i == 2)
                entry.destroyed = c.destroyed;
            DestroySingleObject(thing);
        }
        const std::string path = m_Folder.WriteFile("contradicted.assets", builder.Build());
        PathNamePersistentManager manager(2);
        LogCapture log;
        std::vector<Object*> objects;
        // Both loads share one manager and one capture, so two bad references have to produce a
        // single line.
        for (int i : {1, 3})
        {
            objects.push_back(LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(path, i)));
            ASSERT_NE(objects.back(), nullptr) << c.what;
            // This looks at the ID without resolving it, so a kept reference to class 4321 needs
            // no object behind it.
            EXPECT_EQ(static_cast<SerialThing*>(objects.back())->m_Target.GetInstanceID() != 0, c.kept) << c.what;
        }
        if (c.found == nullptr)
            EXPECT_EQ(log.Count(), 0u) << c.what << ": " << (log.Count() > 0 ? log.Entries()[0].message : "");
        else
        {
            ASSERT_EQ(log.Count(), 1u) << c.what;
            const std::string line = log.Entries()[0].message;
            EXPECT_EQ(line, "The file '" + path + "' is corrupted: a PPtr<EditorExtension> to its object 2 " +
                                c.found + "; such references are read as none.")
                << c.what;
        }
        for (Object* object : objects)
            DestroySingleObject(object);
    }
}

// An object destroyed in this run leaves its entry marked too; a reference read afterwards
// names nothing, as any missing object, and the file is not called corrupted for it.
TEST_F(PersistentManagers, AReferenceToAnObjectDestroyedInThisRunIsNoCorruption)
{
    // File ID 0 with path ID 2 makes thing 1 refer to thing 2 of the same file.
    const std::string file = WriteThings("assets.assets", 2, 0, 2);
    PathNamePersistentManager manager(2);
    const int two = manager.GetInstanceIDFromPathAndLocalID(file, 2);
    // Thing 2 is loaded and destroyed before thing 1 is read, so its entry is already marked when
    // the reference is met. The assertion below confirms that precondition.
    DestroySingleObject(LoadObjectByInstanceId(two));
    ASSERT_FALSE(manager.GetSerializedFileOfPath(file)->IsAvailable(2));
    LogCapture log;
    Object* one = LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(file, 1));
    ASSERT_NE(one, nullptr);
    // What counts is that no object is found; the test leaves open whether the reference still
    // carries an ID.
    EXPECT_EQ(static_cast<SerialThing*>(one)->m_Target.Resolve(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    DestroySingleObject(one);
}

// A key has been registered here, yet translation between local identifiers and instance IDs gives
// zeros in both directions, because no object is being read.
TEST_F(PersistentManagers, TranslationWithoutAReadGivesZero)
{
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID("some.assets", 3);
    EXPECT_EQ(manager.FileLocalToInstanceID({0, 3}), 0);
    const LocalSerializedObjectIdentifier local = manager.InstanceIDToFileLocal(id);
    EXPECT_EQ(local.localSerializedFileIndex, 0);
    EXPECT_EQ(local.localIdentifierInFile, 0);
}

TEST_F(PersistentManagers, MissingFileGivesNoneAndIsRetried)
{
    PathNamePersistentManager manager(2);
    const std::string path = m_Folder.Join("later.assets");
    // The ID can be had before the file exists, and it stays usable for the later attempt.
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    LogCapture log;
    EXPECT_EQ(LoadObjectByInstanceId(id), nullptr);
    // No key stands behind this ID, so the load ends without a message and the count below stays
    // at 1.
    EXPECT_EQ(LoadObjectByInstanceId(id + 100), nullptr);
    // Named once, however often it is asked for.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Count("Failed to read file '" + path + "': the file does not exist."), 1u);
    EXPECT_TRUE(manager.IsStreamRefused(path));
    // The refusal is not final: the next load tries the path again, finds the file and clears the
    // refused state.
    WriteThings("later.assets", 1);
    Object* object = LoadObjectByInstanceId(id);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(manager.IsStreamRefused(path));
    DestroySingleObject(object);

    // A folder where the file should be is named as such.
    const std::string folder = m_Folder.Join("folder.assets");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(folder, 1)), nullptr);
    EXPECT_EQ(log.Count("Failed to read file '" + folder + "': it is a folder, not a file."), 1u);
}

TEST_F(PersistentManagers, DefaultResourcesSkipTheVersionCheck)
{
    // The file carries a version other than the expected 3.5.6f4, so it can load only where the
    // check is skipped.
    const std::string file = WriteThings("defaults", 1, 0, 0, {}, "4.0.0f1");
    PathNamePersistentManager manager(2);
    manager.SetPathRedirect("library/tovak default resources", file);
    // Redirects are matched without regard to letter case.
    EXPECT_EQ(manager.ResolveRealPath("Library/Tovak Default Resources"), file);
    LogCapture log;
    // The path asked for, not the file behind it, decides that the check is skipped. Objects
    // loaded this way come out with hide flags 15.
    Object* object = LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID("Library/tovak default resources", 1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHideFlags(), 15);
    DestroySingleObject(object);
    EXPECT_EQ(log.Count(), 0u);

    // The same file under its own name is checked.
    EXPECT_EQ(LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID(file, 1)), nullptr);
    EXPECT_EQ(log.Count("Invalid serialized file version. File: \"" + file +
                        "\". Expected version: 3.5.6f4. Actual version: 4.0.0f1."),
              1u);

    // Another spelling reaches the same redirect. Afterwards the name resolves to its absolute
    // path and no longer to the file.
    manager.SetPathRedirect("LIBRARY/tovak default resources", "");
    EXPECT_EQ(manager.ResolveRealPath("library/tovak default resources"),
              MakeAbsolutePath("library/tovak default resources"));
}

TEST_F(PersistentManagers, ExplicitStreams)
{
    const std::string file = WriteThings("bundle.assets", 2);
    PathNamePersistentManager manager(2);
    // The first argument is the name the stream is registered under, the second the file to read.
    // Later calls use the name, whatever its letter case.
    EXPECT_TRUE(manager.LoadStreamFromFile("bundle", file, 0, 0));
    EXPECT_TRUE(manager.IsStreamLoaded("BUNDLE"));
    EXPECT_TRUE(manager.IsPathExplicitlyLoaded("bundle"));
    SerializedFile* open = manager.GetSerializedFileOfPath("bundle");
    // Loading again under a name in use is refused and leaves the open SerializedFile in place, so
    // the same pointer comes back.
    EXPECT_FALSE(manager.LoadStreamFromFile("bundle", file, 0, 0));
    EXPECT_EQ(manager.GetSerializedFileOfPath("bundle"), open);
    EXPECT_FALSE(manager.LoadStreamFromFile("absent", m_Folder.Join("absent"), 0, 0));
    EXPECT_EQ(manager.GetClassIDAtPath("bundle", 2), SerialThing::GetClassIDStatic());
    // The file holds local IDs 1 and 2; for an absent one the class ID is -1.
    EXPECT_EQ(manager.GetClassIDAtPath("bundle", 9), -1);

    LogCapture log;
    // Unlike LoadStreamFromFile, this call returns true for a name already loaded, along with a
    // message. A file that does not exist still gives false.
    EXPECT_TRUE(manager.LoadCachedStream("bundle", file));
    EXPECT_EQ(log.Count("Tryng to load a stream which is already loaded."), 1u);
    EXPECT_FALSE(manager.LoadCachedStream("cached", m_Folder.Join("absent")));

    std::vector<uint8_t> bytes = SerializedFileBuilder().Build();
    {
        SerializedFileBuilder builder;
        SerialThing* thing = NewTestObject<SerialThing>();
        thing->m_Number = 55;
        builder.AddObject(4, *thing);
        DestroySingleObject(thing);
        bytes = builder.Build();
    }
    // The memory loader takes an array of block pointers; here one block holds the whole file. Its
    // single object has local ID 4, so local IDs need not start at 1.
    std::vector<uint8_t*> blocks{bytes.data()};
    EXPECT_TRUE(manager.LoadStreamFromMemory("memory", blocks.data(), bytes.size(), 0));
    EXPECT_TRUE(manager.IsPathExplicitlyLoaded("memory"));
    Object* object = LoadObjectByInstanceId(manager.GetInstanceIDFromPathAndLocalID("memory", 4));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<SerialThing*>(object)->m_Number, 55);
    DestroySingleObject(object);

    // Unloading clears both the loaded and the explicit state.
    manager.UnloadStream("bundle");
    EXPECT_FALSE(manager.IsStreamLoaded("bundle"));
    EXPECT_FALSE(manager.IsPathExplicitlyLoaded("bundle"));
}

TEST_F(PersistentManagers, AvailabilityUnpersistAndForget)
{
    const std::string file = WriteThings("assets.assets", 3);
    PathNamePersistentManager manager(2);
    const int one = manager.GetInstanceIDFromPathAndLocalID(file, 1);
    const int two = manager.GetInstanceIDFromPathAndLocalID(file, 2);
    // Local ID 7 gets an instance ID although the file has three objects, so having an ID says
    // nothing about existence. It is unavailable, as is 1000, which has no key at all.
    const int missing = manager.GetInstanceIDFromPathAndLocalID(file, 7);
    EXPECT_TRUE(manager.IsObjectAvailable(one));
    EXPECT_FALSE(manager.IsObjectAvailable(missing));
    EXPECT_FALSE(manager.IsObjectAvailable(1000));

    // Mode 1 marks the object destroyed in its file, then forgets the mapping.
    Object* object = LoadObjectByInstanceId(one);
    ASSERT_NE(object, nullptr);
    manager.MakeObjectUnpersistent(one, 1);
    // The object itself survives and merely stops being persistent, so the test still has to
    // destroy it.
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(manager.GetPathNameOfInstanceID(one), "");
    EXPECT_FALSE(manager.GetSerializedFileOfPath(file)->IsAvailable(1));
    DestroySingleObject(object);

    // Mode 0 only forgets.
    manager.MakeObjectUnpersistent(two, 0);
    EXPECT_FALSE(manager.IsObjectAvailable(two));
    EXPECT_TRUE(manager.GetSerializedFileOfPath(file)->IsAvailable(2));

    // The result tells whether the path was registered. The mapping of local ID 7, still present
    // until here, goes with the rest.
    EXPECT_TRUE(manager.ForgetObjectsOfPath(file));
    EXPECT_FALSE(manager.ForgetObjectsOfPath("never registered"));
    EXPECT_EQ(manager.GetPathNameOfInstanceID(missing), "");
}

TEST_F(PersistentManagers, ReserveLowInstanceIDs)
{
    PathNamePersistentManager manager(2);
    // IDs start above those of objects earlier cases of the process left alive (0 when none).
    const int base = manager.GetRemapper().GetHighestInstanceID();
    // The expected 10002 holds only if the counter starts below 10000; from a higher start,
    // reserving would leave it where it is.
    ASSERT_LT(base, 10000);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("a", 1), base + 2);
    manager.ReserveLowInstanceIDs();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("a", 2), 10002);
    // The counter already stands at 10002, so the second call changes nothing and 10004 follows.
    manager.ReserveLowInstanceIDs();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("a", 3), 10004);
}
} // namespace
