// The serialized-file loader on outside bytes: the stream loaded from memory, every object of its
// table loaded, then destroyed, and the stream unloaded, with a recording graphics device in place
// of the GPU and the script runtime started on the build's assemblies, as the player starts it.

#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestPaths.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
RecordingGfxDevice& Engine()
{
    static RecordingGfxDevice* device = [] {
        TovakFuzz::QuietEngineOutput();
        auto* created = new RecordingGfxDevice();
        SetGfxDevice(created);
        SetApplicationBaseFolder(TOVAK_TEST_DATA_DIR);
        // The runtime takes over SIGABRT; the fuzzer's own handler must stay, to keep the input.
        struct sigaction abortHandler = {};
        sigaction(SIGABRT, nullptr, &abortHandler);
        if (!InitializeMonoRuntimeForDataFolder(TOVAK_TEST_DATA_DIR))
            TovakFuzz::Fail("the script runtime did not start on the build's Data folder");
        sigaction(SIGABRT, &abortHandler, nullptr);
        RegisterAllClasses();
        InitializeEngine();
        InitializeEngineGraphics();
        return created;
    }();
    return *device;
}

void DestroyLoaded(const std::vector<int>& instanceIDs)
{
    // Game objects first: they take their components and children with them.
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectByInstanceId(instanceID);
        if (object != nullptr && object->IsDerivedFrom(GameObject::GetClassIDStatic()))
            DestroyObjectImmediate(object, true);
    }
    for (int instanceID : instanceIDs)
    {
        if (Object* object = FindObjectByInstanceId(instanceID))
            DestroySingleObject(object);
    }
}
} // namespace

TOVAK_FUZZ_TARGET(serialized_file)
{
    RecordingGfxDevice& device = Engine();
    const size_t blockSize = SerializedFile::kMemoryBlockSize;
    std::vector<std::vector<uint8_t>> storage((size + blockSize - 1) / blockSize);
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        const size_t start = i * blockSize;
        storage[i].assign(data + start, data + std::min(size, start + blockSize));
        blocks.push_back(storage[i].data());
    }
    if (blocks.empty())
        blocks.push_back(nullptr);

    const std::string path = "fuzz.assets";
    {
        PathNamePersistentManager manager(2);
        if (manager.LoadStreamFromMemory(path, blocks.data(), size, 0))
        {
            std::vector<int> localIDs;
            if (SerializedFile* file = manager.GetSerializedFileOfPath(path))
                file->GetAllFileIDs(localIDs);
            std::vector<int> instanceIDs;
            for (int localID : localIDs)
                instanceIDs.push_back(manager.GetInstanceIDFromPathAndLocalID(path, localID));
            for (int instanceID : instanceIDs)
                LoadObjectByInstanceId(instanceID);
            DestroyLoaded(instanceIDs);
            manager.UnloadStream(path);
        }
    }
    device.ClearCalls();
    return 0;
}
