/*
 * Walks the managed fields of a script instance and hands them to a transfer object, so one set of
 * templates writes, reads, remaps references or describes the layout, depending on the pass.
 * MonoBehaviour::TransferFields handles the native base and script pointer first, since the script
 * decides which class is walked. TransferScriptFields filters fields from base class to derived,
 * TransferField picks a handler by managed type, and nested serializable objects re-enter the walk
 * one level deeper through a new ScriptTransferContext. A change to the filter, order or alignment
 * changes the stored layout, so it must hold for the write, read and type-tree passes alike.
 */
#include "Runtime/Scripting/MonoBehaviourSerialization.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/reflection.h>

#include <string>
#include <type_traits>

namespace
{
// Bits of the managed metadata's field attributes. Static, read-only and [NonSerialized] fields
// are dropped by these before access is looked at.
constexpr uint32_t kFieldStatic = 0x0010;
constexpr uint32_t kFieldInitOnly = 0x0020;
constexpr uint32_t kFieldNotSerialized = 0x0080;
// The low bits hold one access number rather than independent flags: 1 is private, 3 internal, 4
// protected (family), 6 public.
constexpr uint32_t kFieldAccessMask = 0x000F;
constexpr uint32_t kFieldAccessFamily = 4;
// Tested against the flags of a class, not of a field; C#'s [Serializable] sets it.
constexpr uint32_t kTypeSerializable = 0x2000;


// A null attribute class counts as "not present", so a non-public field is then left out unless
// its class serializes private variables.
bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoGCUnsafeRegion unsafeRegion;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    // The attribute info belongs to the caller, so the answer is taken first and the info freed on
    // the way out.
    mono_custom_attrs_free(attributes);
    return has;
}

// A plain value in place in the managed object (a scratch value in the type-tree pass without
// an object). Values hold no references, so the remap pass has nothing to visit.
template <class Native, class TransferFunction>
void TransferValue(TransferFunction& transfer, void* address, const char* name, int metaFlags)
{
    if constexpr (kIsScriptRemapPass<TransferFunction>)
        return;
    else
    {
        Native scratch{};
        // The reference aliases the field's own memory, so the read pass stores straight into the
        // managed object and needs no copy back.
        Native& value = address != nullptr ? *static_cast<Native*>(address) : scratch;
        transfer.Transfer(value, name, metaFlags);
    }
}

// One byte, then alignment to 4.
template <class TransferFunction>
void TransferByte(TransferFunction& transfer, void* address, const char* name, int metaFlags)
{
    if constexpr (kIsScriptRemapPass<TransferFunction>)
        return;
    else
    {
        uint8_t scratch = 0;
        uint8_t& value = address != nullptr ? *static_cast<uint8_t*>(address) : scratch;
        transfer.Transfer(value, name, metaFlags);
        // Each byte field takes a whole 4-byte slot: a bool at offset 8 ends at 9 and the next
        // field starts at 12, so two bools in a row use 8 bytes.
        transfer.Align();
    }
}

// The type-tree pass builds its node by hand, the read and write passes copy the raw bytes, and
// the remap pass matches neither branch and does nothing. The size of 8 in the node has to agree
// with the bytes copied.
template <class TransferFunction>
void TransferDouble(TransferFunction& transfer, void* address, const char* name, int metaFlags)
{
    if constexpr (kIsScriptTypeTreePass<TransferFunction>)
    {
        transfer.BeginNode(name, "double", address, metaFlags);
        transfer.GetCurrentNode()->m_ByteSize = 8;
        transfer.EndNode();
    }
    else if constexpr (kIsScriptWritePass<TransferFunction> || kIsScriptReadPass<TransferFunction>)
    {
        // Eight bytes in memory order, never swapped.
        struct Raw
        {
            unsigned char bytes[8];
        };
        transfer.TransferBasicData(*static_cast<Raw*>(address));
    }
}

template <class TransferFunction>
void TransferStringField(TransferFunction& transfer, MonoObject* object, MonoClassField* field, const char* name,
                         int metaFlags)
{
    if constexpr (kIsScriptRemapPass<TransferFunction>)
        return;
    else
    {
        // Managed strings are converted through this UTF-8 copy. Only the write pass fills it from
        // the field; in the type-tree pass it stays empty, as only the layout is wanted. The read
        // pass makes a new managed string from it and replaces the field's reference.
        std::string text;
        if constexpr (kIsScriptWritePass<TransferFunction>)
        {
            MonoString* value = nullptr;
            mono_field_get_value(object, field, &value);
            text = ScriptingStringToUTF8(value);
        }
        transfer.Transfer(text, name, metaFlags);
        if constexpr (kIsScriptReadPass<TransferFunction>)
            mono_field_set_value(object, field, CreateScriptingStringFromStd(text));
    }
}

// References are stored as instance IDs, not as managed pointers. Writing turns the wrapper into
// its ID, reading turns the ID back into a wrapper of the field's class, and remapping does both
// but stores only on a change.
template <class TransferFunction>
void TransferReferenceField(TransferFunction& transfer, MonoObject* object, MonoClassField* field, MonoClass* fieldClass,
                            const char* name, int metaFlags)
{
    PPtr<Object> pointer;
    if constexpr (kIsScriptTypeTreePass<TransferFunction>)
    {
        // The node type carries the managed class name, so a field of class Transform is described
        // as "PPtr<$Transform>".
        const std::string type = std::string("PPtr<$") + mono_class_get_name(fieldClass) + ">";
        transfer.BeginNode(name, type.c_str(), nullptr, metaFlags);
        transfer.TransferPPtr(pointer);
        transfer.EndNode();
        return;
    }
    else
    {
        if constexpr (!kIsScriptReadPass<TransferFunction>)
        {
            MonoObject* wrapper = nullptr;
            if (object != nullptr)
                mono_field_get_value(object, field, &wrapper);
            // A null field is stored as ID 0. The read pass skips this block because its pointer
            // is filled from the data.
            pointer.SetInstanceID(wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0);
        }
        const int before = pointer.GetInstanceID();
        if constexpr (kIsScriptRemapPass<TransferFunction>)
        {
            // TransferPPtr receives no flags of its own, so the field's flags are pushed around
            // the call. The pop must match, or they would also apply to the fields that follow.
            transfer.PushMetaFlags(metaFlags);
            transfer.TransferPPtr(pointer);
            transfer.PopMetaFlags();
            // The pass wrote back exactly when the ID changed; an unchanged ID keeps the field.
            if (pointer.GetInstanceID() != before && object != nullptr)
                mono_field_set_value(object, field, GetScriptWrapperOfClass(pointer.GetInstanceID(), fieldClass, false));
        }
        else
        {
            transfer.TransferPPtr(pointer);
            // The threaded-load flag is passed on so that the wrapper lookup uses its thread-safe
            // mode during such a load.
            if constexpr (kIsScriptReadPass<TransferFunction>)
                mono_field_set_value(object, field,
                                     GetScriptWrapperOfClass(pointer.GetInstanceID(), fieldClass,
                                                     (transfer.GetFlags() & kThreadedLoad) != 0));
        }
    }
}

// Matches by class identity. The null check skips well-known classes that were not found, so a
// null class never counts as a match.
MonoClass* ValueTypeIn(const CommonScriptingClasses& common, MonoClass* klass)
{
    MonoClass* const known[] = {common.vector3, common.vector2,  common.vector4, common.rect,
                                common.quaternion, common.matrix4x4, common.bounds, common.color,
                                common.color32, common.layerMask};
    for (MonoClass* candidate : known)
        if (candidate != nullptr && candidate == klass)
            return candidate;
    return nullptr;
}

// Returns false without touching the transfer when the class is not one of the built-in structs,
// which lets the caller go on to its enum test. A struct added to ValueTypeIn also needs a branch
// here; otherwise it would be reported as handled while nothing was transferred.
template <class TransferFunction>
bool TransferKnownValueType(TransferFunction& transfer, const CommonScriptingClasses& common, MonoClass* klass,
                            void* address, const char* name, int metaFlags)
{
    MonoClass* known = ValueTypeIn(common, klass);
    if (known == nullptr)
        return false;
    if (known == common.vector3)
        TransferValue<Vector3f>(transfer, address, name, metaFlags);
    else if (known == common.vector2)
        TransferValue<Vector2f>(transfer, address, name, metaFlags);
    else if (known == common.vector4)
        TransferValue<Vector4f>(transfer, address, name, metaFlags);
    else if (known == common.rect)
        TransferValue<Rectf>(transfer, address, name, metaFlags);
    else if (known == common.quaternion)
        TransferValue<Quaternionf>(transfer, address, name, metaFlags);
    else if (known == common.matrix4x4)
        TransferValue<Matrix4x4f>(transfer, address, name, metaFlags);
    else if (known == common.bounds)
        TransferValue<AABB>(transfer, address, name, metaFlags);
    else if (known == common.color)
        TransferValue<ColorRGBAf>(transfer, address, name, metaFlags);
    else if (known == common.color32)
        TransferValue<ColorRGBA32>(transfer, address, name, metaFlags);
    else if (known == common.layerMask)
        TransferValue<BitField>(transfer, address, name, metaFlags);
    return true;
}

// Both tests are needed: the class must derive from the engine's object class and also map to a
// native class ID. Such fields are stored as references, never walked in place.
bool IsEngineObjectClass(const CommonScriptingClasses& common, MonoClass* klass)
{
    return common.object != nullptr && mono_class_is_subclass_of(klass, common.object, 0) &&
           ScriptingClassToClassID(klass) != -1;
}

// The field's managed curve (made when the field is null) carries its native curve in its first
// field; without an object (the type-tree pass) a scratch curve only describes the layout.
template <class TransferFunction>
void TransferCurveField(TransferFunction& transfer, MonoObject* object, MonoClassField* field, MonoClass* klass,
                        const char* name)
{
    if constexpr (kIsScriptRemapPass<TransferFunction>)
        return;
    else
    {
        AnimationCurve scratch;
        // The scratch curve stays in use if any step below yields null. The curve is then still
        // transferred, which keeps the data in step for the fields after it.
        AnimationCurve* curve = &scratch;
        if (object != nullptr)
            if (MonoObject* managed = GetOrCreateScriptFieldObject(object, field, klass))
                if (void* native = GetNativePointerOfClass(managed, "AnimationCurve"))
                    curve = static_cast<AnimationCurve*>(native);
        transfer.Transfer(*curve, name, kScriptFieldMetaFlags);
    }
}

// Transfers one field; false when the walk of the current class must stop here (a nested
// object below the depth limit).
template <class TransferFunction>
bool TransferField(TransferFunction& transfer, const ScriptTransferContext& context, MonoClassField* field)
{
    const CommonScriptingClasses& common = *context.common;
    MonoType* type = mono_field_get_type(field);
    const char* name = mono_field_get_name(field);
    MonoObject* object = context.object;
    // Mono's field offset for a class instance counts from the start of the object, header
    // included, so it is added to the object pointer directly. A null address tells the value
    // handlers to use a scratch value.
    void* address = object != nullptr ? reinterpret_cast<char*>(object) + mono_field_get_offset(field) : nullptr;
    const int kind = mono_type_get_type(type);
    switch (kind)
    {
    case MONO_TYPE_I4:
        TransferValue<int>(transfer, address, name, kScriptFieldMetaFlags);
        return true;
    case MONO_TYPE_R4:
        TransferValue<float>(transfer, address, name, kScriptFieldMetaFlags);
        return true;
    case MONO_TYPE_R8:
        TransferDouble(transfer, address, name, kScriptFieldMetaFlags);
        return true;
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_U1:
        TransferByte(transfer, address, name, kScriptByteFieldMetaFlags);
        return true;
    case MONO_TYPE_STRING:
        // Without an object there is no string to get or set, so only the type-tree pass goes
        // ahead, which needs just the name and type.
        if (object != nullptr || kIsScriptTypeTreePass<TransferFunction>)
            TransferStringField(transfer, object, field, name, kScriptFieldMetaFlags);
        return true;
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_GENERICINST:
        TransferScriptArrayField(transfer, context, field, type, kScriptFieldMetaFlags);
        return true;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (TransferKnownValueType(transfer, common, klass, address, name, kScriptFieldMetaFlags))
            return true;
        // Structs that are neither built in nor enums are skipped silently, and the walk goes on
        // with the next field.
        if (!mono_class_is_enum(klass))
            return true;
        // An enum is stored as its underlying type. Only int and byte are supported; an enum based
        // on short, for example, logs an error and adds nothing to the data.
        const int base = mono_type_get_type(mono_class_enum_basetype(klass));
        if (base == MONO_TYPE_I4)
            TransferValue<int>(transfer, address, name, kScriptFieldMetaFlags);
        else if (base == MONO_TYPE_U1)
            TransferByte(transfer, address, name, kScriptFieldMetaFlags);
        else
            ErrorString(FormatString("Unsupported enum type: %s", name).c_str());
        return true;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (IsEngineObjectClass(common, klass))
        {
            TransferReferenceField(transfer, object, field, klass, name, kScriptFieldMetaFlags);
            return true;
        }
        if (klass == common.animationCurve)
        {
            TransferCurveField(transfer, object, field, klass, name);
            return true;
        }
        // A field of the class being walked, such as a Node with a "Node next" field, is left out.
        // Null fields are filled with new objects below, so following it would add a level each
        // time until the depth limit.
        if (klass == context.klass)
            return true;
        // Ends longer cycles such as A to B to A. The test comes before the serializable check, so
        // past the limit even a field that would be skipped stops the class's walk; swapping the
        // two would change which later fields are stored. Enclosing objects carry on with their
        // own next field.
        if (context.depth > kMaximumScriptFieldDepth)
            return false;
        if (!IsSerializableScriptClass(klass))
            return true;
        // A null nested field gets a constructed object, even in the write pass, so the stored
        // layout does not depend on which fields were null. After a round trip such a field holds
        // an object instead of null.
        MonoObject* nested = GetOrCreateScriptFieldObject(object, field, klass);
        ScriptTransferContext inner;
        inner.object = nested;
        inner.klass = klass;
        // Looked up afresh for the nested class; the setting of the enclosing class does not carry
        // over.
        inner.serializePrivate = HasSerializePrivateVariables(klass, common);
        inner.common = context.common;
        inner.depth = context.depth + 1;
        if constexpr (kIsScriptTypeTreePass<TransferFunction>)
        {
            transfer.BeginNode(name, mono_class_get_name(klass), nullptr, kScriptFieldMetaFlags);
            TransferScriptFields(transfer, inner);
            transfer.EndNode();
        }
        else if constexpr (kIsScriptRemapPass<TransferFunction>)
        {
            transfer.PushMetaFlags(kScriptFieldMetaFlags);
            TransferScriptFields(transfer, inner);
            transfer.PopMetaFlags();
        }
        else
            TransferScriptFields(transfer, inner);
        return true;
    }
    // Managed types without a case add nothing to the data, and returning true lets the walk
    // continue.
    default:
        return true;
    }
}
} // namespace

// Tells whether a class carries the attribute that makes its non-public fields serialized. Mono
// returns null attribute info for a class without custom attributes, which gives false.
bool HasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& common)
{
    if (klass == nullptr || common.serializePrivateVariables == nullptr)
        return false;
    MonoGCUnsafeRegion unsafeRegion;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, common.serializePrivateVariables) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// The [Serializable] flag alone is not enough, because many core library classes carry it. The
// class must also come from an assembly the Mono manager knows, where index -1 means not found;
// without a manager the answer is false.
bool IsSerializableScriptClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kTypeSerializable) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

// With an owner, a missing value is constructed and stored back, so later calls return the same
// object. Without one, the result is a bare zero-filled object whose constructor has not run and
// which is attached to nothing; it only serves the walk.
MonoObject* GetOrCreateScriptFieldObject(MonoObject* owner, MonoClassField* field, MonoClass* klass)
{
    if (owner == nullptr)
        return mono_object_new(mono_domain_get(), klass);
    MonoObject* value = nullptr;
    mono_field_get_value(owner, field, &value);
    if (value != nullptr)
        return value;
    value = NewConstructedScriptObject(klass);
    if (value != nullptr)
        mono_field_set_value(owner, field, value);
    return value;
}

// mono_object_new only allocates, so the default constructor is invoked separately to apply field
// initialisers. The result is null for a null class.
MonoObject* NewConstructedScriptObject(MonoClass* klass)
{
    MonoObject* object = klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (object != nullptr)
        InvokeDefaultConstructorLogException(object);
    return object;
}

// Returns null when the ID leads to an object that is neither of the class nor derived from it.
// Callers store the result directly in a typed field, so a mismatched reference has to be dropped
// here.
MonoObject* GetScriptWrapperOfClass(int instanceID, MonoClass* klass, bool threadSafe)
{
    MonoObject* wrapper = GetScriptingWrapperForInstanceIDThreadSafe(instanceID, threadSafe);
    if (wrapper != nullptr && mono_object_isinst(wrapper, klass) == nullptr)
        return nullptr;
    return wrapper;
}

// Transfers the fields of one class level of an object after recursing into its bases. The base
// walk uses the same object and depth, so inheritance does not count towards the nesting limit.
template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, const ScriptTransferContext& context)
{
    const CommonScriptingClasses& common = *context.common;
    MonoClass* klass = context.klass;
    if (klass == nullptr)
        return;

    // Base classes first; the engine's own bases contribute nothing.
    MonoClass* parent = mono_class_get_parent(klass);
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject &&
        parent != mono_get_object_class())
    {
        ScriptTransferContext base = context;
        base.klass = parent;
        // Each class in the hierarchy answers for its own fields: the attribute on a derived class
        // does not expose private fields of its base.
        base.serializePrivate = HasSerializePrivateVariables(parent, common);
        TransferScriptFields(transfer, base);
    }

    // Mono keeps its position in this iterator, which must start as null. It yields only the
    // fields declared by this class, which is why the bases need their own walk.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t flags = mono_field_get_flags(field);
        if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
            continue;
        const uint32_t access = flags & kFieldAccessMask;
        // Picks out non-public access: private (1) and internal (3) are odd, and protected (4) is
        // named explicitly. Public (6) is even and not 4, so it passes without further tests. The
        // others need the class-wide setting or the serialize attribute on the field.
        if ((access == kFieldAccessFamily || (access & 1) != 0) && !context.serializePrivate &&
            !FieldHasAttribute(klass, field, common.serializeField))
            continue;
        // Fields past the end of the data keep what the constructor and initialisers gave them.
        if constexpr (kIsScriptReadPass<TransferFunction>)
        {
            // Checked before each field, so when the data runs out in a base class, the derived
            // class's loop also stops at its first eligible field.
            if (transfer.IsAtEnd())
                break;
        }
        // A false result ends only this class level; the caller's loop is not told and continues.
        if (!TransferField(transfer, context, field))
            break;
    }

    // A style takes the values just stored into its native side.
    if constexpr (kIsScriptReadPass<TransferFunction>)
    {
        if (common.guiStyle != nullptr && klass == common.guiStyle && context.object != nullptr)
            CallMethodByNameOnInstance(context.object, "Apply", nullptr, nullptr);
    }
}

// Starts the walk at the most derived class with depth 0. The instance may be null when only the
// layout is wanted. Without a scripting manager or a class, nothing is transferred.
template <class TransferFunction>
void TransferScriptInstance(TransferFunction& transfer, MonoObject* instance, MonoClass* klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return;
    ScriptTransferContext context;
    context.object = instance;
    context.klass = klass;
    context.common = &manager->GetCommonClasses();
    context.serializePrivate = HasSerializePrivateVariables(klass, *context.common);
    context.depth = 0;
    TransferScriptFields(transfer, context);
}

// The order is fixed: native base data, script pointer, name, then the script's own fields. On
// reading, SetScript must run before the instance test, because the walk below uses the instance
// and class in place by then.
template <class TransferFunction>
void MonoBehaviour::TransferFields(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    const int before = script.GetInstanceID();
    transfer.Transfer(script, "m_Script", 0);
    transfer.Transfer(m_Name, "m_Name", 1);
    if constexpr (kIsScriptReadPass<TransferFunction>)
        SetScript(script.Resolve());
    else if constexpr (kIsScriptRemapPass<TransferFunction>)
    {
        if (script.GetInstanceID() != before)
        {
            // The old pointer is cleared before SetScript runs, and the remapped one is assigned
            // afterwards. This keeps the new ID in m_Script even if the script cannot be resolved.
            m_Script = PPtr<MonoScript>();
            SetScript(script.Resolve());
            m_Script = script;
        }
    }
    // Without an instance the script's fields are not transferred at all, and the data ends after
    // the name.
    if (HasInstance())
        TransferScriptInstance(transfer, GetInstance(), m_Class);
}

// The template bodies live in this source file, so other files can link only against the passes
// instantiated here. A new transfer type needs its own line below.
#define INSTANTIATE_SCRIPT_TRANSFER(Pass)                                                              \
    template void TransferScriptFields<Pass>(Pass&, const ScriptTransferContext&);                      \
    template void TransferScriptInstance<Pass>(Pass&, MonoObject*, MonoClass*);                          \
    template void MonoBehaviour::TransferFields<Pass>(Pass&);

INSTANTIATE_SCRIPT_TRANSFER(BinaryWriteTransfer)
INSTANTIATE_SCRIPT_TRANSFER(BinaryReadTransfer)
INSTANTIATE_SCRIPT_TRANSFER(RemapTransfer)
INSTANTIATE_SCRIPT_TRANSFER(TypeTreeTransfer)

#undef INSTANTIATE_SCRIPT_TRANSFER
