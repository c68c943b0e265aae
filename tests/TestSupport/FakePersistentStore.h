/*
 * Replaces the process-wide object store for as long as it lives, answering from two independent
 * tables. loadable decides which IDs can be loaded and how, while files maps IDs to file positions
 * and back. Load and unpersist calls are logged in order.
 */
#pragma once

#include "Runtime/BaseClasses/PersistentObjectStore.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Stand-in for the persistent manager: records what the object model asks and answers from
// tables the test fills.
class FakePersistentStore : public PersistentObjectStore
{
public:
    FakePersistentStore() { SetPersistentObjectStore(this); }
    ~FakePersistentStore() override { SetPersistentObjectStore(nullptr); }

    Object* LoadObject(int instanceID) override
    {
        // Logged before the lookup, so failed loads count too. The stored function runs again on
        // each call.
        loads.push_back(instanceID);
        auto found = loadable.find(instanceID);
        return found != loadable.end() ? found->second(instanceID) : nullptr;
    }
    Object* LoadObjectThreaded(int instanceID) override
    {
        threadedLoads.push_back(instanceID);
        auto found = loadable.find(instanceID);
        return found != loadable.end() ? found->second(instanceID) : nullptr;
    }
    // Looks at the table only: nothing is loaded or logged.
    bool IsObjectAvailable(int instanceID) override { return loadable.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int instanceID, int mode) override
    {
        unpersistent.push_back({instanceID, mode});
        // The entry in files stays, so the ID no longer loads but still maps to its file position.
        loadable.erase(instanceID);
    }
    int FileLocalToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        // With files[7] = {1, 42}, index 1 and identifier 42 give 7. The map is ordered by ID, so
        // the lowest one wins if two share a position.
        for (const auto& [id, entry] : files)
            if (entry.first == local.localSerializedFileIndex && entry.second == local.localIdentifierInFile)
                return id;
        return 0;
    }
    LocalSerializedObjectIdentifier InstanceIDToFileLocal(int instanceID) override
    {
        LocalSerializedObjectIdentifier local;
        auto found = files.find(instanceID);
        if (found != files.end())
        {
            local.localSerializedFileIndex = found->second.first;
            local.localIdentifierInFile = found->second.second;
        }
        // An unknown ID returns the identifier as default-constructed.
        return local;
    }

    // instance ID -> how to produce the object when it is loaded
    std::map<int, std::function<Object*(int)>> loadable;
    // instance ID -> (file ID, path ID)
    std::map<int, std::pair<int, int>> files;
    std::vector<int> loads;
    std::vector<int> threadedLoads;
    std::vector<std::pair<int, int>> unpersistent;
};
