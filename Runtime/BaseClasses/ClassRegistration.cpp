/*
 * Collects up to three callbacks per class ID and runs them in ascending ID order.
 * RegisterClassCallbacks and ReplaceClassCallbacks grow a heap table indexed by class ID, and the
 * three Call functions walk it, skipping null callbacks. A replacement wins whichever of the two
 * calls comes first. Cleanup frees the table, so registration has to be complete before the walks
 * and done again after a cleanup.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <vector>

namespace
{
struct ClassCallbacks
{
    ClassRegistrationFunction registerClass = nullptr;
    ClassRegistrationFunction initClass = nullptr;
    ClassRegistrationFunction cleanupClass = nullptr;
    // Set by ReplaceClassCallbacks alone; it makes a later RegisterClassCallbacks for the same ID
    // leave the entry as it is.
    bool replaced = false;
};

// Created on first use: registration runs before main may have constructed statics.
std::vector<ClassCallbacks>*& StartupTable()
{
    // A pointer with a constant initialiser is valid in any order of static construction, and no
    // destructor frees the table at exit.
    static std::vector<ClassCallbacks>* table = nullptr;
    return table;
}

int s_PredefinedMaximumClassID = 0;
} // namespace

void RegisterClassCallbacks(int classID, ClassRegistrationFunction registerClass, ClassRegistrationFunction initClass,
                            ClassRegistrationFunction cleanupClass)
{
    // A negative ID has no slot in the table and is dropped silently.
    if (classID < 0)
        return;
    std::vector<ClassCallbacks>*& table = StartupTable();
    if (table == nullptr)
        table = new std::vector<ClassCallbacks>();
    if (table->size() < static_cast<size_t>(classID) + 1)
        table->resize(static_cast<size_t>(classID) + 1);
    // Taken after the resize, which may move the elements and would leave an earlier reference
    // dangling.
    ClassCallbacks& entry = (*table)[classID];
    if (entry.replaced)
        return;
    // An entry whose three callbacks are all null counts as free, so registering its ID again
    // raises no message.
    if (entry.registerClass != nullptr || entry.initClass != nullptr || entry.cleanupClass != nullptr)
    {
        const std::string message =
            FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID);
        LogMessage(message.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeFatal);
    }
    entry.registerClass = registerClass;
    entry.initClass = initClass;
    entry.cleanupClass = cleanupClass;
}

void ReplaceClassCallbacks(int classID, ClassRegistrationFunction registerClass, ClassRegistrationFunction initClass,
                           ClassRegistrationFunction cleanupClass)
{
    if (classID < 0)
        return;
    std::vector<ClassCallbacks>*& table = StartupTable();
    if (table == nullptr)
        table = new std::vector<ClassCallbacks>();
    if (table->size() < static_cast<size_t>(classID) + 1)
        table->resize(static_cast<size_t>(classID) + 1);
    (*table)[classID] = ClassCallbacks{registerClass, initClass, cleanupClass, true};
}

void RegisterMaximumClassID(int maximumClassID)
{
    s_PredefinedMaximumClassID = maximumClassID;
}

int GetPredefinedMaximumClassID()
{
    return s_PredefinedMaximumClassID;
}

bool CallClassRegistrationFunctions()
{
    std::vector<ClassCallbacks>* table = StartupTable();
    if (table == nullptr)
        return false;
    // Size and element are read afresh on each pass, so a callback that grows the table does not
    // break the walk.
    for (size_t i = 0; i < table->size(); ++i)
        if ((*table)[i].registerClass != nullptr)
            (*table)[i].registerClass();
    return true;
}

void CallClassInitFunctions()
{
    std::vector<ClassCallbacks>* table = StartupTable();
    if (table == nullptr)
        return;
    for (size_t i = 0; i < table->size(); ++i)
        if ((*table)[i].initClass != nullptr)
            (*table)[i].initClass();
}

void CallClassCleanupFunctions()
{
    std::vector<ClassCallbacks>*& table = StartupTable();
    if (table != nullptr)
    {
        for (size_t i = 0; i < table->size(); ++i)
            if ((*table)[i].cleanupClass != nullptr)
                (*table)[i].cleanupClass();
        delete table;
        // StartupTable returned a reference, so this resets the static itself and a second cleanup
        // skips the deleted table.
        table = nullptr;
    }
    DestroyInstanceIDMap();
}
