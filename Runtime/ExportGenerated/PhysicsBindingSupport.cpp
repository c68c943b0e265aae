/*
 * Converts physics results into managed objects for scripts: ray hits, wheel hits, collisions with
 * their contact points, and controller hits. The managed classes are looked up at run time and the
 * places of their fields are cached in static layouts, which are read again when the class pointer
 * changes. Plain values are copied as bytes, while object references go through Wrap and a garbage
 * collector barrier or mono's field setter. Where arrays are filled, values go in first and
 * wrappers second, because making a wrapper can start a collection. A missing class gives a null
 * result or skipped fields.
 */
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"

#include <mono/metadata/appdomain.h>

#include <cstddef>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Null stays null, so a hit without a collider becomes a null reference. Otherwise this may create
// a managed object, which can start a collection.
MonoObject* Wrap(Object* object)
{
    return object != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(object)) : nullptr;
}

// The member pointer picks one slot of the manager's cached classes. Without a manager, or with an
// empty slot, the class is searched by name, so the result can still be null.
MonoClass* CommonOrFound(MonoClass* CommonScriptingClasses::*member, const char* name)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        if (MonoClass* klass = manager->GetCommonClasses().*member)
            return klass;
    return FindClassInAnyAssembly("TovakEngine", name);
}

// Offset of a field inside the unboxed value of a value type.
int ValueFieldOffset(MonoClass* klass, const char* name)
{
    // Mono counts field offsets from the start of the boxed object, header included, but array
    // elements and by-reference structs have no header. With a 16-byte header, a reported offset
    // of 28 becomes 12. A missing class or field gives -1, which Put and StoreReference skip.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject))
                            : -1;
}

// Where the managed RaycastHit keeps each field; read once.
struct RaycastHitLayout
{
    // The class that the offsets below belong to; null until a lookup has succeeded.
    MonoClass* klass = nullptr;
    // Byte offsets from the start of the struct, with -1 for a field that was not found.
    int point = -1;
    int normal = -1;
    int faceID = -1;
    int distance = -1;
    int uv = -1;
    int collider = -1;
    // The value fields sit as in the native record: one block copies them.
    bool blockCopy = false;
};

const RaycastHitLayout& HitLayout()
{
    static RaycastHitLayout layout;
    // Read again after the scripting domain was reloaded.
    MonoClass* klass = CommonOrFound(&CommonScriptingClasses::raycastHit, "RaycastHit");
    // If the class cannot be found now, the earlier layout is kept as it is.
    if (klass != nullptr && klass != layout.klass)
    {
        layout.point = ValueFieldOffset(klass, "m_Point");
        layout.normal = ValueFieldOffset(klass, "m_Normal");
        layout.faceID = ValueFieldOffset(klass, "m_FaceID");
        layout.distance = ValueFieldOffset(klass, "m_Distance");
        layout.uv = ValueFieldOffset(klass, "m_UV");
        layout.collider = ValueFieldOffset(klass, "m_Collider");
        // One memcpy is allowed only if each managed value sits at its native offset and v
        // directly follows u. The last test wants the managed reference no earlier than the native
        // collider pointer. A missing field has offset -1, fails its comparison and so turns the
        // block copy off.
        layout.blockCopy = layout.point == static_cast<int>(offsetof(RaycastHit, point)) &&
                           layout.normal == static_cast<int>(offsetof(RaycastHit, normal)) &&
                           layout.faceID == static_cast<int>(offsetof(RaycastHit, faceID)) &&
                           layout.distance == static_cast<int>(offsetof(RaycastHit, distance)) &&
                           layout.uv == static_cast<int>(offsetof(RaycastHit, u)) &&
                           offsetof(RaycastHit, v) == offsetof(RaycastHit, u) + sizeof(float) &&
                           layout.collider >= static_cast<int>(offsetof(RaycastHit, collider));
        // Set after the offsets, so a matching class pointer means that they have been filled in.
        layout.klass = klass;
    }
    return layout;
}

template <class T>
void Put(char* base, int offset, const T& value)
{
    // memcpy is used because base is a bare byte address; a field that the managed class lacks is
    // left out.
    if (offset >= 0)
        std::memcpy(base + offset, &value, sizeof(T));
}

void StoreReference(char* base, int offset, MonoObject* value)
{
    // A reference written into managed memory must be reported to the garbage collector. With a
    // plain store, a generational collection could miss it and free or move the object.
    if (offset >= 0)
        mono_gc_wbarrier_generic_store(base + offset, value);
}

// Where the managed WheelHit keeps each field; read once per loaded class.
struct WheelHitLayout
{
    MonoClass* klass = nullptr;
    int point = -1;
    int normal = -1;
    int forwardDir = -1;
    int sidewaysDir = -1;
    int force = -1;
    int forwardSlip = -1;
    int sidewaysSlip = -1;
    int collider = -1;
};

const WheelHitLayout& GetWheelHitLayout()
{
    static WheelHitLayout layout;
    // Wheel hits have no slot among the common classes used here, so the class is searched by name
    // on each call. The offsets are read again only when the class differs.
    MonoClass* klass = FindClassInAnyAssembly("TovakEngine", "WheelHit");
    if (klass != nullptr && klass != layout.klass)
    {
        layout.point = ValueFieldOffset(klass, "m_Point");
        layout.normal = ValueFieldOffset(klass, "m_Normal");
        layout.forwardDir = ValueFieldOffset(klass, "m_ForwardDir");
        layout.sidewaysDir = ValueFieldOffset(klass, "m_SidewaysDir");
        layout.force = ValueFieldOffset(klass, "m_Force");
        layout.forwardSlip = ValueFieldOffset(klass, "m_ForwardSlip");
        layout.sidewaysSlip = ValueFieldOffset(klass, "m_SidewaysSlip");
        layout.collider = ValueFieldOffset(klass, "m_Collider");
        layout.klass = klass;
    }
    return layout;
}

void CopyHitValues(const RaycastHit& hit, char* managed, const RaycastHitLayout& layout)
{
    if (layout.blockCopy)
    {
        // Copies from the start of the record through v and stops there. The native collider
        // pointer must not land in the managed field, which holds a wrapper reference that the
        // callers store separately.
        std::memcpy(managed, &hit, offsetof(RaycastHit, v) + sizeof(float));
        return;
    }
    Put(managed, layout.point, hit.point);
    Put(managed, layout.normal, hit.normal);
    Put(managed, layout.faceID, hit.faceID);
    Put(managed, layout.distance, hit.distance);
    // Two native floats fill the one managed vector field, so they are put side by side first.
    const float uv[2] = {hit.u, hit.v};
    Put(managed, layout.uv, uv);
}
} // namespace

Object* ScriptingObjectToPhysicsClass(MonoObject* wrapper, int classID)
{
    // Objects of derived classes pass too. Callers cast the result down to the class they asked
    // for, so a wrong class has to come back as null, never as the object.
    Object* object = ScriptingObjectToObject(wrapper);
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

void ClearScriptingRaycastHitCollider(void* managedHit)
{
    // Clears just the reference and leaves the values alone. CopyRaycastHitToScript counts on this
    // slot being null while it makes the wrapper.
    const RaycastHitLayout& layout = HitLayout();
    if (managedHit != nullptr)
        StoreReference(static_cast<char*>(managedHit), layout.collider, nullptr);
}

void CopyRaycastHitToScript(const RaycastHit& hit, void* managedHit)
{
    // Unlike the clearing function, this one needs a non-null managedHit.
    const RaycastHitLayout& layout = HitLayout();
    char* managed = static_cast<char*>(managedHit);
    CopyHitValues(hit, managed, layout);
    // Making the wrapper can collect; the slot still holds null meanwhile.
    StoreReference(managed, layout.collider, Wrap(hit.collider));
}

void CopyWheelHitToScript(const WheelHit& hit, void* managedHit)
{
    // There is no block copy for wheel hits: each field is placed by its own offset, so the
    // managed order may differ from the native one.
    const WheelHitLayout& layout = GetWheelHitLayout();
    char* managed = static_cast<char*>(managedHit);
    Put(managed, layout.point, hit.point);
    Put(managed, layout.normal, hit.normal);
    Put(managed, layout.forwardDir, hit.forwardDir);
    Put(managed, layout.sidewaysDir, hit.sidewaysDir);
    Put(managed, layout.force, hit.force);
    Put(managed, layout.forwardSlip, hit.forwardSlip);
    Put(managed, layout.sidewaysSlip, hit.sidewaysSlip);
    StoreReference(managed, layout.collider, Wrap(hit.collider));
}

MonoArray* CreateScriptingRaycastHitArray(const RaycastHit* buffer, size_t count, MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // A null buffer gives an empty array whatever count says, so scripts still get an array they
    // can loop over.
    if (buffer == nullptr)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    // The offsets come from the RaycastHit class and not from klass, so klass has to be that same
    // type.
    const RaycastHitLayout& layout = HitLayout();
    // The step between elements is the managed size, which may differ from sizeof(RaycastHit).
    const int size = mono_class_array_element_size(klass);
    // The first pass creates no managed objects. New arrays start zeroed, so when the second pass
    // makes wrappers and a collection runs, each collider slot holds either null or a finished
    // reference.
    for (size_t i = 0; i < count; ++i)
        CopyHitValues(buffer[i], mono_array_addr_with_size(array, size, i), layout);
    for (size_t i = 0; i < count; ++i)
        StoreReference(mono_array_addr_with_size(array, size, i), layout.collider,
                       Wrap(buffer[i].collider));
    return array;
}

MonoArray* ConvertRaycastHitsToScript(const std::vector<RaycastHit>& hits)
{
    // No hits give an empty array; null is returned only when the RaycastHit class was not found.
    return CreateScriptingRaycastHitArray(hits.empty() ? nullptr : hits.data(), hits.size(), HitLayout().klass);
}

MonoArray* CreateScriptingArrayOf16ByteElements(const void* buffer, size_t count, MonoClass* klass)
{
    // The caller must pass a class whose elements are 16 bytes and hold no references, because the
    // copy below uses that fixed size and no barrier. Three elements copy 48 bytes.
    if (klass == nullptr)
        return nullptr;
    if (buffer == nullptr)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    // An empty array has no element 0 to take the address of.
    if (count != 0)
        std::memcpy(mono_array_addr_with_size(array, 16, 0), buffer, count * 16);
    return array;
}

namespace
{
// The Collision class and its fields; looked up once per class.
struct CollisionLayout
{
    // Collision is created as an object of its own, so field handles for mono's setter are kept
    // here instead of header-free offsets.
    MonoClass* klass = nullptr;
    MonoClassField* relativeVelocity = nullptr;
    MonoClassField* rigidbody = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* contacts = nullptr;
};

const CollisionLayout& Collisions()
{
    static CollisionLayout layout;
    MonoClass* klass = CommonOrFound(&CommonScriptingClasses::collision, "Collision");
    // A failed lookup leaves the old handles in place; a different class replaces all of them.
    if (klass != layout.klass && klass != nullptr)
    {
        layout.klass = klass;
        layout.relativeVelocity = mono_class_get_field_from_name(klass, "m_RelativeVelocity");
        layout.rigidbody = mono_class_get_field_from_name(klass, "m_Rigidbody");
        layout.collider = mono_class_get_field_from_name(klass, "m_Collider");
        layout.contacts = mono_class_get_field_from_name(klass, "m_Contacts");
    }
    return layout;
}

struct ContactPointLayout
{
    // Contact points are structs inside an array, so they need offsets again, as ray hits do.
    MonoClass* klass = nullptr;
    int point = -1;
    int normal = -1;
    int thisCollider = -1;
    int otherCollider = -1;
    // Bytes from one array element to the next, as mono lays them out.
    int size = 0;
};

const ContactPointLayout& ContactPoints()
{
    static ContactPointLayout layout;
    MonoClass* klass = CommonOrFound(&CommonScriptingClasses::contactPoint, "ContactPoint");
    if (klass != layout.klass && klass != nullptr)
    {
        layout.klass = klass;
        layout.point = ValueFieldOffset(klass, "m_Point");
        layout.normal = ValueFieldOffset(klass, "m_Normal");
        layout.thisCollider = ValueFieldOffset(klass, "m_ThisCollider");
        layout.otherCollider = ValueFieldOffset(klass, "m_OtherCollider");
        layout.size = mono_class_array_element_size(klass);
    }
    return layout;
}
} // namespace

MonoObject* CreateScriptingCollision(const Vector3f& relativeVelocity, MonoObject* rigidbody, MonoObject* collider,
                                     MonoArray* contacts)
{
    // Without the class there is nothing to build and the result is null. Null arguments are fine
    // and end up as null fields.
    const CollisionLayout& layout = Collisions();
    if (layout.klass == nullptr)
        return nullptr;
    // This allocates a zeroed object and runs no managed constructor, so a field skipped below
    // stays zero or null.
    MonoObject* collision = mono_object_new(mono_domain_get(), layout.klass);
    // For a value type mono's setter wants the address of the bytes, so the three floats are laid
    // out in order first.
    const float velocity[3] = {relativeVelocity.x, relativeVelocity.y, relativeVelocity.z};
    if (layout.relativeVelocity != nullptr)
        mono_field_set_value(collision, layout.relativeVelocity, const_cast<float*>(velocity));
    // For a reference field the object pointer itself is passed, not its address.
    if (layout.rigidbody != nullptr)
        mono_field_set_value(collision, layout.rigidbody, rigidbody);
    if (layout.collider != nullptr)
        mono_field_set_value(collision, layout.collider, collider);
    if (layout.contacts != nullptr)
        mono_field_set_value(collision, layout.contacts, contacts);
    return collision;
}

MonoObject* ConvertCollisionToScript(const CollisionRecord& record)
{
    // One record serves both bodies, and each receiver should see the other one. Side 1 is given
    // body0 and collider0; any other value is treated as side 0 and given body1 and collider1.
    const bool side1 = record.receivingSide == 1;
    MonoObject* rigidbody = Wrap(PPtrToObject<Rigidbody>(side1 ? record.body0ID : record.body1ID));
    MonoObject* collider = Wrap(PPtrToObject<Collider>(side1 ? record.collider0ID : record.collider1ID));
    // The velocity is turned for side 0: a recorded (0, -5, 0) arrives as (0, 5, 0) there and
    // unchanged on side 1.
    const Vector3f velocity = side1 ? record.relativeVelocity : -record.relativeVelocity;

    const ContactPointLayout& layout = ContactPoints();
    MonoArray* contacts = nullptr;
    if (layout.klass != nullptr)
    {
        // Local copies keep one set of offsets for both loops, even if the static layout were read
        // again while wrappers are made.
        const int point = layout.point;
        const int normal = layout.normal;
        const int thisCollider = layout.thisCollider;
        const int otherCollider = layout.otherCollider;
        const int size = layout.size;
        // No contacts give an empty array, while a missing ContactPoint class leaves the field
        // null.
        contacts = mono_array_new(mono_domain_get(), layout.klass, record.contacts.size());
        for (size_t i = 0; i < record.contacts.size(); ++i)
        {
            const ContactPointRecord& contact = record.contacts[i];
            char* element = mono_array_addr_with_size(contacts, size, i);
            Put(element, point, contact.point);
            // Normals are turned for side 1, the opposite of the velocity rule above.
            Put(element, normal, side1 ? -contact.normal : contact.normal);
        }
        // References come in a second pass, as for ray hits, since Wrap can start a collection.
        for (size_t i = 0; i < record.contacts.size(); ++i)
        {
            const ContactPointRecord& contact = record.contacts[i];
            // The receiver's own collider is collider1 for side 1 and collider0 otherwise; the
            // other collider is the reverse, matching the choice made for the whole collision.
            MonoObject* own = Wrap(PPtrToObject<Collider>(side1 ? contact.collider1ID : contact.collider0ID));
            StoreReference(mono_array_addr_with_size(contacts, size, i), thisCollider, own);
            MonoObject* other = Wrap(PPtrToObject<Collider>(side1 ? contact.collider0ID : contact.collider1ID));
            StoreReference(mono_array_addr_with_size(contacts, size, i), otherCollider, other);
        }
    }
    return CreateScriptingCollision(velocity, rigidbody, collider, contacts);
}

namespace
{
struct ControllerHitLayout
{
    MonoClass* klass = nullptr;
    // Indexed by position: 0 and 1 are references, 2 to 4 vectors, 5 the length and 6 the push
    // value.
    MonoClassField* fields[7] = {};
};

const ControllerHitLayout& ControllerHits()
{
    static ControllerHitLayout layout;
    MonoClass* klass = CommonOrFound(&CommonScriptingClasses::controllerColliderHit, "ControllerColliderHit");
    if (klass != layout.klass && klass != nullptr)
    {
        layout.klass = klass;
        // The order must match those positions, because the code that fills the object picks
        // fields by number.
        const char* names[7] = {"m_Controller", "m_Collider",   "m_Point", "m_Normal",
                                "m_MoveDirection", "m_MoveLength", "m_Push"};
        for (int i = 0; i < 7; ++i)
            layout.fields[i] = mono_class_get_field_from_name(klass, names[i]);
    }
    return layout;
}
} // namespace

ScriptingObject* CreateScriptingControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record)
{
    const ControllerHitLayout& layout = ControllerHits();
    // Callers have to expect null when the managed class is not found.
    if (layout.klass == nullptr)
        return nullptr;
    MonoObject* hit = mono_object_new(mono_domain_get(), layout.klass);
    // The controller is passed in directly, but the collider is looked up from its ID; if that
    // finds nothing, the field becomes null.
    MonoObject* references[2] = {Wrap(&controller), Wrap(PPtrToObject<Collider>(record.colliderInstanceID))};
    const Vector3f* vectors[3] = {&record.point, &record.normal, &record.moveDirection};
    float length = record.moveLength;
    // The push field is written as 0 for each hit; the record supplies no value for it.
    int push = 0;
    for (int i = 0; i < 2; ++i)
        if (layout.fields[i] != nullptr)
            mono_field_set_value(hit, layout.fields[i], references[i]);
    // The vectors sit at positions 2 to 4, hence the shift. The setter takes a non-const address
    // but just reads from it, so the const_cast does not lead to a change in the record.
    for (int i = 0; i < 3; ++i)
        if (layout.fields[2 + i] != nullptr)
            mono_field_set_value(hit, layout.fields[2 + i], const_cast<Vector3f*>(vectors[i]));
    if (layout.fields[5] != nullptr)
        mono_field_set_value(hit, layout.fields[5], &length);
    if (layout.fields[6] != nullptr)
        mono_field_set_value(hit, layout.fields[6], &push);
    return reinterpret_cast<ScriptingObject*>(hit);
}
