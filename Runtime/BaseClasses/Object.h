#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Scripting/ScriptingHost.h"

#include <cstdint>
#include <string>
#include <vector>

class BinaryWriteTransfer;
class BinaryReadTransfer;
class RemapTransfer;
class TypeTreeTransfer;
class Object;

// Second argument of every factory and of CreateObjectOfClass.
enum ObjectCreationMode
{
    // Main thread: the creator takes the object-creation lock to enter the object in the map.
    kCreateObjectDefault = 0,
    // Loading thread: the object gets its instance ID but stays out of the map until integrated.
    kCreateObjectFromNonMainThread = 1,
    // The caller already holds the object-creation lock.
    kCreateObjectDefaultNoLock = 2,
};

using ObjectFactory = Object* (*)(MemoryLabel label, ObjectCreationMode mode);
// Constructs the class in storage the caller took from the label's allocator.
using ObjectPlacementFactory = Object* (*)(void* memory, MemoryLabel label, ObjectCreationMode mode);

// One registered class.
struct RTTI
{
    RTTI* base = nullptr;
    ObjectFactory factory = nullptr;
    // Null for abstract classes and for classes registered without one.
    ObjectPlacementFactory placementFactory = nullptr;
    int classID = -1;
    std::string className;
    int size = 0;
    bool isAbstract = false;
};

// Root of every engine class: identity, memory label, persistence, hide flags and the link to
// the managed wrapper; the registry of classes and the instance-ID map live in its statics.
class Object
{
public:
    explicit Object(MemoryLabel label);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations every class shares, in this order.
    virtual void AfterLoad(int mode);
    virtual void AfterLoadOnLoadingThread();
    virtual void CheckConsistency();
    virtual void ResetDefaults();
    virtual void ResetForOwner();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual void ClearAfterSerializedCopy();
    virtual bool IgnoreInUnusedAssetScan() const;
    virtual int GetClassID() const;
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const;
    virtual bool IsScriptComponent() const;
    virtual void TransferBinaryWrite(BinaryWriteTransfer& transfer);
    virtual void TransferBinaryRead(BinaryReadTransfer& transfer);
    virtual void TransferRemap(RemapTransfer& transfer);
    virtual void TransferTypeTree(TypeTreeTransfer& transfer);

    static int GetClassIDStatic() { return 0; }
    static const char* GetClassStringStatic() { return "Object"; }
    // No fields of its own; derived classes start their field lists with it.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    int GetInstanceID() const { return m_InstanceID; }
    // Only for code that hands out or restores identities (creation, the persistent manager).
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsPersistent() const { return m_IsPersistent; }
    void SetPersistent(bool persistent) { m_IsPersistent = persistent; }
    MemoryLabel GetMemoryLabel() const { return m_MemLabel; }
    int GetHideFlags() const { return m_HideFlags; }
    uint8_t GetUnusedAssetMarks() const { return m_UnusedAssetMarks; }
    void SetUnusedAssetMarks(uint8_t marks) { m_UnusedAssetMarks = marks; }
    bool IsDerivedFrom(int classID) const { return IsClassDerivedFrom(GetClassID(), classID); }

    // Managed wrapper. Storing one pins it with a strong handle; storing null clears the
    // wrapper's cached native pointer and frees the handle.
    void SetScriptingWrapper(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetScriptingWrapper() const { return m_ScriptingObject; }
    ScriptingGCHandle GetScriptingHandle() const { return m_ScriptingHandle; }
    // The unused-asset collector lets the runtime's collector decide whether scripts still
    // reference the wrapper.
    void WeakenScriptingWrapper();
    bool StrengthenScriptingWrapper();

    // Registry.
    static void RegisterClass(int classID, int baseClassID, const char* className, int size, ObjectFactory factory,
                              bool isAbstract, ObjectPlacementFactory placementFactory = nullptr);
    static void InitializeAllClasses();
    static RTTI* ClassIDToRTTI(int classID);
    static const std::string& ClassIDToString(int classID);
    static const std::string& ClassName(const Object& object) { return ClassIDToString(object.GetClassID()); }
    static int StringToClassID(const char* className);
    static int StringToClassID(const std::string& className) { return StringToClassID(className.c_str()); }
    static int BaseClassIDOf(int classID);
    // False for IDs outside the derivation matrix.
    static bool IsClassDerivedFrom(int derivedClassID, int baseClassID)
    {
        const uint32_t stride = ms_MatrixStride;
        if (static_cast<uint32_t>(derivedClassID) >= stride || static_cast<uint32_t>(baseClassID) >= stride)
            return false;
        // A row per base class: asked about one base (a constant, mostly), the row's start does not
        // wait on the object's class.
        const uint32_t bit = static_cast<uint32_t>(baseClassID) * stride + static_cast<uint32_t>(derivedClassID);
        return (ms_DerivationWords[bit >> 5] >> (bit & 31)) & 1u;
    }
    static bool IsDerivedFromClass(const Object& object, int classID) { return object.IsDerivedFrom(classID); }
    static void FindAllDerivedClasses(int classID, std::vector<int>& out, bool onlyNonAbstract);
    // The objects of the instance-ID map whose class derives from classID; only the per-class
    // lists of the derived classes are visited. Appended to out (when given), ascending by
    // instance ID when sorted; returns how many there are.
    static int FindAllDerivedObjects(int classID, std::vector<int>* out, bool sorted);
    static int FindAllDerivedObjectPointers(int classID, std::vector<Object*>* out, bool sorted);
    // Stride of the derivation matrix (0 before InitializeAllClasses).
    static int GetClassIDStride() { return static_cast<int>(ms_MatrixStride); }
    static bool IsClassRegistered(int classID);

    // Instance IDs.
    static void AllocateInstanceID(Object& object);
    static void AllocateInstanceIDNoLock(Object& object);
    static void RegisterInstanceID(Object& object);
    static void RegisterInstanceIDNoLock(Object& object);
    static void CapInstanceIDCounter();

private:
    int32_t m_InstanceID;
    bool m_IsPersistent : 1;
    MemoryLabel m_MemLabel;
    uint8_t m_HideFlags : 4;
    uint8_t m_UnusedAssetMarks;
    ScriptingGCHandle m_ScriptingHandle;
    ScriptingObjectPtr m_ScriptingObject;
    // Place in the per-class index while the object is in the instance-ID map; -1 otherwise.
    int32_t m_IndexedClassID;
    int32_t m_IndexSlot;
    friend class ObjectClassIndex;

    static uint32_t ms_MatrixStride;
    static const uint32_t* ms_DerivationWords;
};

// Null when the class is unknown, has no factory or is abstract. instanceID 0 allocates one.
Object* CreateObjectOfClass(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode);
// The same in memory the caller took from the label's allocator, at least the class's size; null
// (the memory untouched and still the caller's) when the class has no placement factory.
Object* CreateObjectOfClassInPlace(void* memory, int classID, int instanceID, MemoryLabel label,
                                   ObjectCreationMode mode);

void LockObjectCreation();
void UnlockObjectCreation();

class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};

// Declares what the registry and the transfer scheme need of a class.
#define DECLARE_OBJECT_CLASS(ThisClass, BaseClass, ClassIDValue)          \
public:                                                                  \
    using Super = BaseClass;                                             \
    static int GetClassIDStatic() { return ClassIDValue; }               \
    static const char* GetClassStringStatic() { return #ThisClass; }     \
    int GetClassID() const override { return ClassIDValue; }

// The four transfer operations, each running Transfer inside the root node "Base";
// IMPLEMENT_OBJECT_SERIALIZE (ObjectTransfer.h) defines them in the class's .cpp.
#define DECLARE_OBJECT_SERIALIZE()                                       \
public:                                                                  \
    template <class TransferFunction>                                    \
    void Transfer(TransferFunction& transfer);                           \
    void TransferBinaryWrite(BinaryWriteTransfer& transfer) override;    \
    void TransferBinaryRead(BinaryReadTransfer& transfer) override;      \
    void TransferRemap(RemapTransfer& transfer) override;                \
    void TransferTypeTree(TypeTreeTransfer& transfer) override;
