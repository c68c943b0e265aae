/*
 * Keeps the class registry, hands out instance IDs and ties objects to their managed wrappers.
 * Classes are registered first; InitializeAllClasses then turns their base links into a bit
 * matrix, and derivation tests answer false until that is done. Creation looks up the class
 * record, runs its factory, then gives the object an ID and, depending on the mode, enters it in
 * the instance-ID map. The map and the per-class index change together, on insertion and in the
 * destructor, under the object-creation lock.
 */
#include "Runtime/BaseClasses/Object.h"

#include "Runtime/BaseClasses/BitArray.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InstanceIDBatch.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectClassIndex.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Orders names by text; the default pointer order would miss a name passed in from another
// address.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using ClassMap = std::map<int, RTTI>;
using NameMap = std::map<const char*, int, CStringLess>;

// Built on first use so that registration may run from any static initialiser.
ClassMap& GetClassMap()
{
    static ClassMap map;
    return map;
}

// Class ID -> its record, for the IDs a class table of this size covers: objects are created by
// class ID once per object read. Map nodes keep their address, so the pointers stay valid.
constexpr int kDirectClassIDs = 4096;

// Grown by RegisterClass as IDs arrive; gaps between registered IDs hold null.
std::vector<RTTI*>& DirectClassTable()
{
    static std::vector<RTTI*> table;
    return table;
}

// The keys point into the className strings of the class map's records, so a record's name must
// not change once it is entered.
NameMap& GetNameMap()
{
    static NameMap map;
    return map;
}

// One row per base class and one column per derived class, stride by stride bits.
BitArray& DerivationMatrix()
{
    static BitArray matrix;
    return matrix;
}

BitArray& RegisteredClasses()
{
    static BitArray set;
    return set;
}

// Guards the ID counter, the instance-ID map and the per-class index. The functions ending in
// NoLock expect the caller to hold it.
Mutex& ObjectCreationMutex()
{
    static Mutex mutex;
    return mutex;
}

// Lowered by 2 before each use, so the first allocated ID is -12, the next -14: allocated IDs are
// negative and even.
int s_InstanceIDCounter = -10;
constexpr int kInstanceIDCounterCap = -10000;

// ClassIDToString returns a reference, so its answer for an unknown class has to outlive the call.
const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}

// Takes no lock itself. Without a map, or with a reserved key, the object keeps its ID but is
// entered nowhere.
void InsertIntoMap(Object& object)
{
    InstanceIDToObjectMap* map = GetInstanceIDMap();
    const int instanceID = object.GetInstanceID();
    // The map's reserved keys cannot be stored.
    if (map == nullptr || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return;
    // For a new ID operator[] creates a null slot, which is why the replacement test below checks
    // for null first.
    Object*& slot = (*map)[instanceID];
    ObjectClassIndex& index = GetObjectClassIndex();
    // The index lists exactly what the map holds: a replaced object leaves both.
    if (slot != nullptr && slot != &object)
        index.Remove(*slot);
    slot = &object;
    index.Add(object, instanceID);
}
} // namespace

// While this is 0 the range test in IsClassDerivedFrom rejects every ID, so the null word pointer
// below is not read.
uint32_t Object::ms_MatrixStride = 0;
const uint32_t* Object::ms_DerivationWords = nullptr;

// A new object has no identity yet: it is in neither the map nor the index until it is given an ID
// and registered.
Object::Object(MemoryLabel label)
    : m_InstanceID(0),
      m_IsPersistent(false),
      m_MemLabel(label),
      m_HideFlags(0),
      m_UnusedAssetMarks(0),
      m_ScriptingHandle(0),
      m_ScriptingObject(nullptr),
      m_IndexedClassID(-1),
      m_IndexSlot(-1)
{
}

Object::~Object()
{
    // DestroySingleObject holds the object-creation lock around this.
    InstanceIDToObjectMap* map = GetInstanceIDMap();
    if (map != nullptr && m_InstanceID != 0 && m_InstanceID != kInstanceIDMapEmptyKey &&
        m_InstanceID != kInstanceIDMapDeletedKey)
    {
        // Only our own entry: an object read on the loading thread is not in the map, and
        // another object may hold the same ID there.
        InstanceIDToObjectMap::iterator found = map->find(m_InstanceID);
        if (found != map->end() && found->second == this)
        {
            map->erase(found);
            CountInstanceIDMapRemoval();
        }
    }
    // Runs for objects outside the map too; their m_IndexSlot of -1 says that they are in no list.
    GetObjectClassIndex().Remove(*this);
    // Severs the wrapper while the object is still whole, so scripts are not left with a pointer
    // to freed memory. A weakened object has only the handle, hence the second test.
    if (m_ScriptingObject != nullptr || m_ScriptingHandle != 0)
        SetScriptingWrapper(nullptr);
    m_InstanceID = 0;
}

void Object::AfterLoad(int)
{
}

void Object::AfterLoadOnLoadingThread()
{
}

void Object::CheckConsistency()
{
}

void Object::ResetDefaults()
{
}

void Object::ResetForOwner()
{
}

const char* Object::GetName() const
{
    return "";
}

void Object::SetName(const char*)
{
}

void Object::ClearAfterSerializedCopy()
{
    m_HideFlags = 0;
}

bool Object::IgnoreInUnusedAssetScan() const
{
    return false;
}

int Object::GetClassID() const
{
    return 0;
}

void Object::SetHideFlags(int flags)
{
    // The field is four bits wide, so higher bits are dropped: 0x13 is stored as 3.
    m_HideFlags = static_cast<uint8_t>(flags & 0xF);
}

int Object::GetRuntimeMemorySize() const
{
    return 0;
}

bool Object::IsScriptComponent() const
{
    return false;
}

// The root has no fields of its own, so this and the three transfer operations after it do
// nothing; DECLARE_OBJECT_SERIALIZE overrides all four.
void Object::TransferBinaryWrite(BinaryWriteTransfer&)
{
}

void Object::TransferBinaryRead(BinaryReadTransfer&)
{
}

void Object::TransferRemap(RemapTransfer&)
{
}

void Object::TransferTypeTree(TypeTreeTransfer&)
{
}

// Handle and pointer together describe three states: both empty means no wrapper, both set means
// pinned, and a handle without a pointer means weakened. Any change here must keep to these.
void Object::SetScriptingWrapper(ScriptingObjectPtr wrapper)
{
    ScriptingHost& host = GetScriptingHost();
    if (wrapper != nullptr)
    {
        // Storing the same pinned wrapper again keeps its handle. A weakened object has a null
        // pointer, so it fails this test and goes through the replacement below.
        if (wrapper == m_ScriptingObject && m_ScriptingHandle != 0)
            return;
        // A different wrapper replaces the old one, which must stop pointing at us.
        if (m_ScriptingObject != nullptr || m_ScriptingHandle != 0)
            SetScriptingWrapper(nullptr);
        // The raw pointer kept beside the handle is only usable while the collector can neither
        // move nor free the wrapper, which pinning ensures.
        m_ScriptingHandle = host.CreatePinnedHandle(wrapper);
        m_ScriptingObject = wrapper;
        return;
    }
    if (m_ScriptingObject != nullptr)
        host.SetCachedPtr(m_ScriptingObject, nullptr);
    // Also a weak handle left by WeakenScriptingWrapper is freed.
    if (m_ScriptingHandle != 0)
        host.FreeHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    m_ScriptingObject = nullptr;
}

void Object::WeakenScriptingWrapper()
{
    if (m_ScriptingHandle == 0)
        return;
    ScriptingHost& host = GetScriptingHost();
    // An object that is already weakened has no raw pointer, so its wrapper is fetched through the
    // handle.
    ScriptingObjectPtr wrapper = m_ScriptingObject != nullptr ? m_ScriptingObject : host.GetHandleTarget(m_ScriptingHandle);
    // Made before the pinned handle is freed, so the wrapper stays held until the weak handle
    // refers to it.
    const ScriptingGCHandle weak = host.CreateWeakHandle(wrapper);
    if (m_ScriptingObject != nullptr)
        host.SetCachedPtr(m_ScriptingObject, nullptr);
    host.FreeHandle(m_ScriptingHandle);
    m_ScriptingHandle = weak;
    // With the pin gone the collector may move or free the wrapper, so its address must not be
    // kept.
    m_ScriptingObject = nullptr;
}

// True when the wrapper survived and is pinned again. If it was collected, the object ends up with
// neither handle nor pointer, as if it had never had a wrapper.
bool Object::StrengthenScriptingWrapper()
{
    if (m_ScriptingHandle == 0)
        return false;
    ScriptingHost& host = GetScriptingHost();
    ScriptingObjectPtr target = host.GetHandleTarget(m_ScriptingHandle);
    host.FreeHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    m_ScriptingObject = nullptr;
    if (target == nullptr)
        return false;
    m_ScriptingHandle = host.CreatePinnedHandle(target);
    m_ScriptingObject = target;
    return true;
}

// The first registration of an ID wins and later ones are ignored. The base must already be
// registered: its record is looked up once, and a missing base leaves the link null for good.
void Object::RegisterClass(int classID, int baseClassID, const char* className, int size, ObjectFactory factory,
                           bool isAbstract, ObjectPlacementFactory placementFactory)
{
    ClassMap& classes = GetClassMap();
    if (classes.find(classID) != classes.end())
        return;
    // Done before the new record exists, so a class naming itself as its base gets null instead of
    // a loop that the walks up the chain would never leave.
    RTTI* base = ClassIDToRTTI(baseClassID);
    RTTI& record = classes[classID];
    record.base = base;
    record.factory = factory;
    record.placementFactory = isAbstract ? nullptr : placementFactory;
    record.classID = classID;
    record.className = className != nullptr ? className : "";
    record.size = size;
    record.isAbstract = isAbstract;
    // The key is the record's own copy, not the caller's string, which may be temporary. If two
    // classes share a name, the later ID answers for it.
    GetNameMap()[record.className.c_str()] = classID;
    if (classID >= 0 && classID < kDirectClassIDs)
    {
        std::vector<RTTI*>& table = DirectClassTable();
        // With 53 entries, registering ID 130 grows the table to 131 and leaves the new gaps null.
        if (table.size() <= static_cast<size_t>(classID))
            table.resize(static_cast<size_t>(classID) + 1, nullptr);
        table[static_cast<size_t>(classID)] = &record;
    }
}

void Object::InitializeAllClasses()
{
    CreateInstanceIDMap();
    // When registration reports false, the matrix and the stride stay as they were.
    if (!CallClassRegistrationFunctions())
        return;

    ClassMap& classes = GetClassMap();
    // The map is ordered by ID, so its last key is the largest. With no classes this is -1, which
    // makes the stride 0.
    const int largest = classes.empty() ? -1 : classes.rbegin()->first;
    const int predefined = GetPredefinedMaximumClassID();
    // A largest ID of 130 gives 131; a nonzero predefined maximum, say 200, replaces it.
    int stride = largest + 1;
    if (predefined != 0)
    {
        if (predefined < largest + 1)
            LogMessage("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                       "RegisterAllClasses to the highest possible classID used in a player + 1.",
                       0, TOVAK_FILE, __LINE__, kLogModeFatal);
        // Classes at or above a too-low maximum get no rows; IsClassDerivedFrom answers false
        // for them.
        stride = predefined;
    }
    if (stride < 0)
        stride = 0;

    BitArray& matrix = DerivationMatrix();
    BitArray& registered = RegisteredClasses();
    matrix.Resize(0);
    registered.Resize(0);
    matrix.Resize(static_cast<size_t>(stride) * static_cast<size_t>(stride));
    registered.Resize(static_cast<size_t>(stride));

    for (const auto& [classID, record] : classes)
    {
        if (classID < 0 || classID >= stride)
            continue;
        registered.Set(static_cast<size_t>(classID));
        // The walk starts at the class itself, so a class counts as derived from itself. With
        // stride 200, class 130 sets bit 130 * 200 + 130 = 26130 for itself, then one bit in the
        // row of each ancestor.
        for (const RTTI* base = &record; base != nullptr; base = base->base)
            if (base->classID >= 0 && base->classID < stride)
                matrix.Set(static_cast<size_t>(base->classID) * stride + static_cast<size_t>(classID));
    }
    // IsClassDerivedFrom reads through this raw pointer, so whoever resizes the matrix must set it
    // and the stride again.
    ms_DerivationWords = matrix.Words();
    ms_MatrixStride = static_cast<uint32_t>(stride);
}

RTTI* Object::ClassIDToRTTI(int classID)
{
    // IDs below kDirectClassIDs are answered by the table alone, null if unregistered; negative
    // and larger IDs fall through to the map.
    if (classID >= 0 && classID < kDirectClassIDs)
    {
        const std::vector<RTTI*>& table = DirectClassTable();
        return static_cast<size_t>(classID) < table.size() ? table[static_cast<size_t>(classID)] : nullptr;
    }
    ClassMap& classes = GetClassMap();
    ClassMap::iterator found = classes.find(classID);
    return found != classes.end() ? &found->second : nullptr;
}

const std::string& Object::ClassIDToString(int classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr ? record->className : EmptyString();
}

// Case-sensitive. Null and unknown names both give -1.
int Object::StringToClassID(const char* className)
{
    if (className == nullptr)
        return -1;
    NameMap& names = GetNameMap();
    NameMap::iterator found = names.find(className);
    return found != names.end() ? found->second : -1;
}

// 0 is the answer for an unknown class and for one without a base, and is also the root's own
// class ID, so callers can't tell these apart.
int Object::BaseClassIDOf(int classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

// Reads the set built by InitializeAllClasses, not the class map: false before that call, for
// classes registered after it, and for IDs at or above the stride.
bool Object::IsClassRegistered(int classID)
{
    const BitArray& registered = RegisteredClasses();
    return classID >= 0 && static_cast<size_t>(classID) < registered.Count() && registered.Test(classID);
}

// Follows the base links instead of the matrix, so it works before InitializeAllClasses too. The
// class itself is included, and the IDs are appended in ascending order.
void Object::FindAllDerivedClasses(int classID, std::vector<int>& out, bool onlyNonAbstract)
{
    for (const auto& [id, record] : GetClassMap())
    {
        // Skipping an abstract class does not hide its subclasses: each has its own record and is
        // examined in its turn.
        if (onlyNonAbstract && record.isAbstract)
            continue;
        for (const RTTI* base = &record; base != nullptr; base = base->base)
        {
            if (base->classID == classID)
            {
                out.push_back(id);
                break;
            }
        }
    }
}

// With a null out it only counts.
int Object::FindAllDerivedObjects(int classID, std::vector<int>* out, bool sorted)
{
    if (GetInstanceIDMap() == nullptr)
        return 0;
    const size_t first = out != nullptr ? out->size() : 0;
    size_t count = 0;
    GetObjectClassIndex().ForEachDerivedList(classID, [&](const ObjectClassIndex::EntryList& list) {
        count += list.size();
        if (out != nullptr)
            for (const ObjectClassIndex::Entry& entry : list)
                out->push_back(entry.instanceID);
    });
    // Sorts just what this call appended: if out came in with 3 entries, the sort starts at index
    // 3 and those keep their places.
    if (out != nullptr && sorted)
        std::sort(out->begin() + static_cast<ptrdiff_t>(first), out->end());
    return static_cast<int>(count);
}

int Object::FindAllDerivedObjectPointers(int classID, std::vector<Object*>* out, bool sorted)
{
    if (GetInstanceIDMap() == nullptr)
        return 0;
    const size_t first = out != nullptr ? out->size() : 0;
    size_t count = 0;
    GetObjectClassIndex().ForEachDerivedList(classID, [&](const ObjectClassIndex::EntryList& list) {
        count += list.size();
        if (out != nullptr)
            for (const ObjectClassIndex::Entry& entry : list)
                out->push_back(entry.object);
    });
    // Ordered by instance ID, not by address, so the order matches what FindAllDerivedObjects
    // gives for the same objects.
    if (out != nullptr && sorted)
        std::sort(out->begin() + static_cast<ptrdiff_t>(first), out->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return static_cast<int>(count);
}

void Object::AllocateInstanceID(Object& object)
{
    ObjectCreationLock lock;
    AllocateInstanceIDNoLock(object);
}

void Object::AllocateInstanceIDNoLock(Object& object)
{
    // Lowering the counter first keeps its value equal to the last ID handed out.
    s_InstanceIDCounter -= 2;
    object.m_InstanceID = s_InstanceIDCounter;
    InsertIntoMap(object);
}

// The object must already carry its ID, since that is the key it is entered under.
void Object::RegisterInstanceID(Object& object)
{
    ObjectCreationLock lock;
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object& object)
{
    InsertIntoMap(object);
}

// Enters many objects under a single lock. Null entries are skipped; one ID that is 0 or reserved
// refuses the whole batch.
bool RegisterInstanceIDBatch(Object* const* objects, size_t count)
{
    ObjectCreationLock lock;
    InstanceIDToObjectMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return false;
    // Checked before anything is entered, so a refused batch leaves the map as it was.
    for (size_t i = 0; i < count; ++i)
    {
        if (objects[i] == nullptr)
            continue;
        const int instanceID = objects[i]->GetInstanceID();
        if (instanceID == 0 || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
            return false;
    }
    // One growth for the whole batch instead of one per doubling on the way (a request for no
    // room at all would shrink the map instead).
    if (count > 0)
        map->resize(map->size() + count);
    // Each insert waits on a random bucket; fetching a few ahead overlaps those waits.
    constexpr size_t kPrefetchDistance = 8;
    // Warms the first 8 slots; the main loop then stays 8 ahead. With 20 objects, this covers 0 to
    // 7 and the loop fetches 8 to 19 while inserting 0 to 11.
    for (size_t i = 0; i < count && i < kPrefetchDistance; ++i)
        if (objects[i] != nullptr)
            PrefetchInstanceIDMapSlotLocked(objects[i]->GetInstanceID());
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchDistance < count && objects[i + kPrefetchDistance] != nullptr)
            PrefetchInstanceIDMapSlotLocked(objects[i + kPrefetchDistance]->GetInstanceID());
        if (objects[i] != nullptr)
            InsertIntoMap(*objects[i]);
    }
    return true;
}

void Object::CapInstanceIDCounter()
{
    ObjectCreationLock lock;
    // The counter runs downwards, so this only ever skips ahead: from -52 it jumps to -10000 and
    // the next ID is -10002, while a counter at -10500 is left alone, as raising it would hand out
    // used IDs again.
    if (s_InstanceIDCounter > kInstanceIDCounterCap)
        s_InstanceIDCounter = kInstanceIDCounterCap;
}

namespace
{
// A nonzero ID is restored as given; 0 asks for a new one. A restored object from the loading
// thread matches neither mode test, so it gets its ID without being entered in the map.
void EnterCreatedObject(Object& object, int instanceID, ObjectCreationMode mode)
{
    if (instanceID != 0)
    {
        // Must come before registration, which reads the key from the object.
        object.SetInstanceID(instanceID);
        if (mode == kCreateObjectDefault)
            Object::RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            Object::RegisterInstanceIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        Object::AllocateInstanceIDNoLock(object);
    else
        Object::AllocateInstanceID(object);
}
} // namespace

Object* CreateObjectOfClass(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const RTTI* record = Object::ClassIDToRTTI(classID);
    // Tested before anything is built, so an unknown class or one without a factory costs no
    // allocation.
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    EnterCreatedObject(*object, instanceID, mode);
    return object;
}

Object* CreateObjectOfClassInPlace(void* memory, int classID, int instanceID, MemoryLabel label,
                                   ObjectCreationMode mode)
{
    const RTTI* record = Object::ClassIDToRTTI(classID);
    // All refusals happen before the memory is written, so on null the caller can still release it
    // or use it otherwise.
    if (memory == nullptr || record == nullptr || record->placementFactory == nullptr)
        return nullptr;
    Object* object = record->placementFactory(memory, label, mode);
    EnterCreatedObject(*object, instanceID, mode);
    return object;
}

// Each call needs a matching UnlockObjectCreation; ObjectCreationLock pairs them by scope, early
// returns included.
void LockObjectCreation()
{
    ObjectCreationMutex().Lock();
}

void UnlockObjectCreation()
{
    ObjectCreationMutex().Unlock();
}
