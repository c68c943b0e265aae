/*
 * Moves one array or List<T> field of a script object through a transfer pass.
 * TransferScriptArrayField first reduces both field shapes to a ScriptArrayTarget, then picks a
 * transfer by the element's type: block copy for plain values, conversion for strings, instance
 * IDs for object references, or a walk of the fields of each serializable element. Elements of
 * that last kind go back into TransferScriptFields one nesting level deeper. The helpers share the
 * target, which points into live managed objects, so filling a target in a read changes the
 * script's own array or list. The branches taken by write, read and type tree must agree, since
 * the binary form has no names to realign it.
 */
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Scripting/MonoBehaviourSerialization.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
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

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// Added to the flags the caller passes in: 0x0800 becomes 0x0900, the same value as
// kScriptByteFieldMetaFlags.
constexpr int kBooleanArrayMetaFlags = 0x0100;

// Where an array field's elements live: for a plain array the walked object's field, for a
// List<T> the list's backing array and its own count field.
struct ScriptArrayTarget
{
    // The walked object for a plain array, the list object for a List<T>. It is null for a plain
    // array in the type-tree pass, and GetArray and StoreArray then do nothing.
    MonoObject* owner = nullptr;
    MonoClassField* arrayField = nullptr;
    // The list's count, an int32 inside the list object; null for plain arrays.
    int32_t* count = nullptr;
    MonoClass* elementClass = nullptr;
    int elementKind = 0;
    // The script field's name, also for a list, whose backing field's name never reaches the
    // transfer. The string belongs to Mono's metadata and must not be freed.
    const char* name = nullptr;
};

// The list's own count field: "_size", else the first 32-bit integer field declared after the
// backing array. (The field right after the backing-array reference is not necessarily the
// count: on 64-bit runtimes it can be another reference.)
MonoClassField* FindListCountField(MonoClass* listClass, MonoClassField* arrayField)
{
    void* iterator = nullptr;
    // Kept as a fallback rather than returned at once, so that a "_size" declared later still
    // wins. With fields items, root (a reference), size, version and no "_size", the result is
    // size: root is not an int32, and version comes after the slot is taken. Null when neither
    // rule finds a field.
    MonoClassField* firstIntAfter = nullptr;
    bool afterArray = false;
    while (MonoClassField* field = mono_class_get_fields(listClass, &iterator))
    {
        // Fields with this bit set are skipped before either test, so they can neither be returned
        // nor mark the position of the backing array.
        if (mono_field_get_flags(field) & 0x0010)
            continue;
        if (std::strcmp(mono_field_get_name(field), "_size") == 0)
            return field;
        if (field == arrayField)
            afterArray = true;
        else if (afterArray && firstIntAfter == nullptr && mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_I4)
            firstIntAfter = field;
    }
    return firstIntAfter;
}

MonoArray* GetArray(const ScriptArrayTarget& target)
{
    if (target.owner == nullptr)
        return nullptr;
    MonoArray* array = nullptr;
    // For a reference field Mono writes the object pointer into the variable whose address is
    // given, so array stays null when the field is null.
    mono_field_get_value(target.owner, target.arrayField, &array);
    return array;
}

// The stored count: the list's count (never beyond its backing array) or the array's length.
size_t StoredCount(const ScriptArrayTarget& target, MonoArray* array)
{
    const size_t length = GetScriptingArrayLengthOrZero(array);
    if (target.count == nullptr)
        return length;
    // Clamping keeps later element access inside the backing array. With a backing length of 8, a
    // count of 3 gives 3, 12 gives 8 and -1 gives 0; a null array has length 0 and so gives 0 for
    // every count.
    const int32_t count = *target.count;
    return count < 0 ? 0 : (static_cast<size_t>(count) < length ? static_cast<size_t>(count) : length);
}

// Callers pass an array exactly count elements long, so a list ends up with no spare capacity. The
// count is written with the array because a list whose count and array disagree would show missing
// or stale elements.
void StoreArray(const ScriptArrayTarget& target, MonoArray* array, size_t count)
{
    if (target.owner == nullptr)
        return;
    // A reference is set by passing the object pointer itself, not the address of a variable
    // holding it.
    mono_field_set_value(target.owner, target.arrayField, array);
    if (target.count != nullptr)
        *target.count = static_cast<int32_t>(count);
}

// Plain values, copied between the managed array and a native vector of the element type.
template <class Native, class TransferFunction>
void TransferValueArray(TransferFunction& transfer, const ScriptArrayTarget& target, int metaFlags)
{
    // Plain values hold no instance IDs, so there is nothing to remap.
    if constexpr (kIsScriptRemapPass<TransferFunction>)
        return;
    else
    {
        const size_t stride = static_cast<size_t>(mono_class_array_element_size(target.elementClass));
        // The copies below are raw bytes, so the managed and native element sizes must match: an
        // int array has stride 4 and sizeof(int) 4. On a mismatch the field is left out before
        // anything is transferred, in write, read and type tree alike, which keeps the three
        // layouts in step.
        if (stride != sizeof(Native))
            return;
        std::vector<Native> values;
        if constexpr (kIsScriptWritePass<TransferFunction>)
        {
            // The vector is filled only when writing. In the type-tree pass it stays empty, as
            // only the element type matters there.
            MonoArray* array = GetArray(target);
            values.resize(StoredCount(target, array));
            // A count of 0 can go with a null array, which has no element address to take. Five
            // ints copy 5 * 4 = 20 bytes.
            if (!values.empty())
                std::memcpy(values.data(), mono_array_addr_with_size(array, static_cast<int>(stride), 0),
                            values.size() * stride);
        }
        transfer.Transfer(values, target.name, metaFlags);
        if constexpr (kIsScriptReadPass<TransferFunction>)
        {
            // Reading replaces the array even when the old one has the right length, so other
            // references to the old array keep the old values.
            MonoArray* array = mono_array_new(mono_domain_get(), target.elementClass, values.size());
            if (array == nullptr)
                return;
            if (!values.empty())
                std::memcpy(mono_array_addr_with_size(array, static_cast<int>(stride), 0), values.data(),
                            values.size() * stride);
            StoreArray(target, array, values.size());
        }
    }
}

// Array slots hold references to string objects, so a block copy is impossible and each string is
// converted to or from UTF-8.
template <class TransferFunction>
void TransferStringArray(TransferFunction& transfer, const ScriptArrayTarget& target, int metaFlags)
{
    if constexpr (kIsScriptRemapPass<TransferFunction>)
        return;
    else
    {
        std::vector<std::string> values;
        if constexpr (kIsScriptWritePass<TransferFunction>)
        {
            MonoArray* array = GetArray(target);
            values.resize(StoredCount(target, array));
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = ScriptingStringToUTF8(mono_array_get(array, MonoString*, i));
        }
        transfer.Transfer(values, target.name, metaFlags);
        if constexpr (kIsScriptReadPass<TransferFunction>)
        {
            MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), values.size());
            if (array == nullptr)
                return;
            // Slots are set through mono_array_setref so that the garbage collector learns of each
            // stored reference.
            for (size_t i = 0; i < values.size(); ++i)
                mono_array_setref(array, i, NewScriptingStringOrEmpty(values[i].c_str()));
            StoreArray(target, array, values.size());
        }
    }
}

template <class TransferFunction>
void TransferPointerArray(TransferFunction& transfer, const ScriptArrayTarget& target, int metaFlags)
{
    if constexpr (kIsScriptTypeTreePass<TransferFunction>)
    {
        // The nodes are built by hand because the element type carries the script class's name: a
        // class named Enemy gives "PPtr<$Enemy>". A vector of PPtr<Object> alone could not supply
        // that name.
        const std::string type = std::string("PPtr<$") + mono_class_get_name(target.elementClass) + ">";
        transfer.BeginNode(target.name, "vector", nullptr, metaFlags);
        transfer.BeginArrayNode("Array", "Array", nullptr, metaFlags);
        PPtr<Object> element;
        transfer.BeginNode("data", type.c_str(), nullptr, 0);
        transfer.TransferPPtr(element);
        transfer.EndNode();
        // Nodes close in reverse order of opening, and the node opened by BeginArrayNode is closed
        // by this call instead of EndNode.
        transfer.EndVariableSizeNode();
        transfer.EndNode();
    }
    else
    {
        std::vector<PPtr<Object>> pointers;
        // The IDs as they were before the transfer, index for index with pointers, so the remap
        // pass can tell whether one changed. Not filled when reading.
        std::vector<int> before;
        if constexpr (!kIsScriptReadPass<TransferFunction>)
        {
            MonoArray* array = GetArray(target);
            pointers.resize(StoredCount(target, array));
            for (size_t i = 0; i < pointers.size(); ++i)
            {
                MonoObject* wrapper = mono_array_get(array, MonoObject*, i);
                // A null reference is carried as ID 0, so it keeps its slot and the indexes of
                // later elements do not shift.
                pointers[i].SetInstanceID(wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0);
                before.push_back(pointers[i].GetInstanceID());
            }
        }
        transfer.Transfer(pointers, target.name, metaFlags);
        bool store = kIsScriptReadPass<TransferFunction>;
        if constexpr (kIsScriptRemapPass<TransferFunction>)
        {
            // The pass wrote back exactly when an ID changed.
            for (size_t i = 0; i < pointers.size(); ++i)
                store = store || pointers[i].GetInstanceID() != before[i];
        }
        // Writing stops here, as does a remap that changed nothing, so the managed array is left
        // alone.
        if (!store)
            return;
        const bool threadSafe = kIsScriptReadPass<TransferFunction> && (transfer.GetFlags() & kThreadedLoad) != 0;
        MonoArray* array = GetArray(target);
        // Reading takes a new array each time. A remap reuses the existing one if its length
        // equals the count; a list with capacity 4 and count 2 gets a new array of length 2
        // instead.
        if (!kIsScriptRemapPass<TransferFunction> || array == nullptr || GetScriptingArrayLength(array) != pointers.size())
            array = mono_array_new(mono_domain_get(), target.elementClass, pointers.size());
        if (array == nullptr)
            return;
        // All slots are set, not just the changed ones: IDs 10, 20 remapped to 10, 35 look up both
        // wrappers again. An ID without a wrapper of the element class leaves null in its slot.
        for (size_t i = 0; i < pointers.size(); ++i)
            mono_array_setref(array, i, GetScriptWrapperOfClass(pointers[i].GetInstanceID(), target.elementClass, threadSafe));
        StoreArray(target, array, pointers.size());
    }
}

// The element at the index; an empty slot first gets a new default-constructed object.
MonoObject* GetScriptArrayElement(MonoArray* array, MonoClass* elementClass, size_t index)
{
    MonoObject* element = mono_array_get(array, MonoObject*, index);
    if (element != nullptr)
        return element;
    // The binary form has no mark for a null element, so an empty slot needs an object whose
    // fields can be walked. The object is stored in the array, which means that writing or
    // remapping also fills the script's empty slots.
    element = NewConstructedScriptObject(elementClass);
    if (element != nullptr)
        mono_array_setref(array, index, element);
    return element;
}

template <class TransferFunction>
void TransferSerializableArray(TransferFunction& transfer, const ScriptTransferContext& context,
                               const ScriptArrayTarget& target, int metaFlags)
{
    // One context serves all elements; only its object changes in the loop below. In the type-tree
    // pass the object stays null and the element's fields are described once.
    ScriptTransferContext element;
    element.klass = target.elementClass;
    element.serializePrivate = HasSerializePrivateVariables(target.elementClass, *context.common);
    element.common = context.common;
    element.depth = context.depth + 1;
    if constexpr (kIsScriptTypeTreePass<TransferFunction>)
    {
        transfer.BeginNode(target.name, mono_class_get_name(target.elementClass), nullptr, metaFlags);
        transfer.BeginArrayNode("Array", "Array", nullptr, metaFlags);
        transfer.BeginNode("data", "Generic Mono", nullptr, 0);
        TransferScriptFields(transfer, element);
        transfer.EndNode();
        transfer.EndVariableSizeNode();
        transfer.EndNode();
    }
    else
    {
        MonoArray* array = GetArray(target);
        size_t count = StoredCount(target, array);
        if constexpr (kIsScriptWritePass<TransferFunction>)
        {
            // The elements are streamed one by one rather than as a vector, so the count has to be
            // written ahead of them.
            int32_t stored = static_cast<int32_t>(count);
            transfer.TransferSInt32(stored, "size");
        }
        else if constexpr (kIsScriptReadPass<TransferFunction>)
        {
            int32_t stored = 0;
            transfer.TransferSInt32(stored, "size");
            count = stored > 0 ? static_cast<size_t>(stored) : 0;
            // An array of the right length is kept and its elements are read in place, so
            // references the script holds to them stay valid. Otherwise the old elements are
            // dropped and the empty slots are filled in the loop.
            if (array == nullptr || GetScriptingArrayLength(array) != count)
            {
                array = mono_array_new(mono_domain_get(), target.elementClass, count);
                if (array == nullptr)
                    return;
                mono_field_set_value(target.owner, target.arrayField, array);
            }
            // Needed even when the array was kept: a list with backing length 2 and count 1 that
            // reads a count of 2 keeps its array but must now report 2.
            if (target.count != nullptr)
                *target.count = static_cast<int32_t>(count);
        }
        // The elements' fields are walked without a node of their own for the array, so its flags
        // are pushed around the loop and must be popped after it.
        if constexpr (kIsScriptRemapPass<TransferFunction>)
            transfer.PushMetaFlags(metaFlags);
        for (size_t i = 0; i < count; ++i)
        {
            element.object = GetScriptArrayElement(array, target.elementClass, i);
            if (element.object != nullptr)
                TransferScriptFields(transfer, element);
        }
        if constexpr (kIsScriptRemapPass<TransferFunction>)
            transfer.PopMetaFlags();
    }
}

// Matches by class identity. True means that the class was recognised and the caller must try no
// other branch, even if TransferValueArray then transferred nothing because of the pass or the
// element size.
template <class TransferFunction>
bool TransferKnownElementClass(TransferFunction& transfer, const CommonScriptingClasses& common,
                               const ScriptArrayTarget& target, int metaFlags)
{
    MonoClass* klass = target.elementClass;
    // A null class would compare equal to any entry of common that is itself null.
    if (klass == nullptr)
        return false;
    if (klass == common.vector3)
        TransferValueArray<Vector3f>(transfer, target, metaFlags);
    else if (klass == common.vector2)
        TransferValueArray<Vector2f>(transfer, target, metaFlags);
    else if (klass == common.vector4)
        TransferValueArray<Vector4f>(transfer, target, metaFlags);
    else if (klass == common.quaternion)
        TransferValueArray<Quaternionf>(transfer, target, metaFlags);
    else if (klass == common.matrix4x4)
        TransferValueArray<Matrix4x4f>(transfer, target, metaFlags);
    else if (klass == common.color)
        TransferValueArray<ColorRGBAf>(transfer, target, metaFlags);
    else if (klass == common.color32)
        TransferValueArray<ColorRGBA32>(transfer, target, metaFlags);
    else if (klass == common.rect)
        TransferValueArray<Rectf>(transfer, target, metaFlags);
    else if (klass == common.layerMask)
        TransferValueArray<BitField>(transfer, target, metaFlags);
    else
        return false;
    return true;
}
} // namespace

template <class TransferFunction>
void TransferScriptArrayField(TransferFunction& transfer, const ScriptTransferContext& context, MonoClassField* field,
                              MonoType* fieldType, int metaFlags)
{
    const CommonScriptingClasses& common = *context.common;
    ScriptArrayTarget target;
    target.name = mono_field_get_name(field);
    MonoObject* list = nullptr;
    // Anything that is not a single-dimension array is treated as a list, and is skipped without a
    // transfer if it has no storage field.
    if (mono_type_get_type(fieldType) == MONO_TYPE_SZARRAY)
    {
        target.owner = context.object;
        target.arrayField = field;
        target.elementClass = mono_class_get_element_class(mono_class_from_mono_type(fieldType));
    }
    else
    {
        MonoClassField* storage = GetListStorageField(fieldType);
        if (storage == nullptr)
            return;
        MonoClass* listClass = mono_class_from_mono_type(fieldType);
        if (context.object != nullptr)
            mono_field_get_value(context.object, field, &list);
        if (list == nullptr)
        {
            // A null list is replaced by a new one, so it is written as an empty list. Its
            // constructor runs only if there is an object to keep it; the type-tree pass needs the
            // instance merely as an owner to read from.
            list = mono_object_new(mono_domain_get(), listClass);
            if (list != nullptr && context.object != nullptr)
                InvokeDefaultConstructorLogException(list);
        }
        if (list == nullptr)
            return;
        target.owner = list;
        target.arrayField = storage;
        // The offset counts from the start of the list object, header included, so it is added to
        // the object pointer directly. Without a count field the target behaves like a plain array
        // and the backing array's full length is used.
        if (MonoClassField* countField = FindListCountField(listClass, storage))
            target.count = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + mono_field_get_offset(countField));
        // The element class comes from the backing array's declared type, so it is known even when
        // that array is null.
        target.elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(storage)));
    }
    if (target.elementClass == nullptr)
        return;
    MonoClass* elementClass = target.elementClass;
    target.elementKind = mono_type_get_type(mono_class_get_type(elementClass));

    // The order of the tests matters: the basic kinds first, then the known math classes, and only
    // then the general rules for enums, object references and serializable classes. An element
    // type that fits no case is left out of every pass.
    switch (target.elementKind)
    {
    case MONO_TYPE_I4:
        TransferValueArray<int>(transfer, target, metaFlags);
        break;
    case MONO_TYPE_R4:
        TransferValueArray<float>(transfer, target, metaFlags);
        break;
    case MONO_TYPE_U1:
        TransferValueArray<uint8_t>(transfer, target, metaFlags);
        break;
    case MONO_TYPE_STRING:
        TransferStringArray(transfer, target, metaFlags);
        break;
    default:
        if (TransferKnownElementClass(transfer, common, target, metaFlags))
            break;
        // A managed bool takes one byte in an array, so it travels as uint8_t and differs from a
        // byte array only by the extra flag.
        if (target.elementKind == MONO_TYPE_BOOLEAN)
        {
            TransferValueArray<uint8_t>(transfer, target, metaFlags | kBooleanArrayMetaFlags);
            break;
        }
        // An enum element has its own type kind rather than that of its integer, so it misses the
        // cases above and is sorted by its underlying type. Only byte and int are carried; others
        // log an error and transfer nothing.
        if (mono_class_is_enum(elementClass))
        {
            const int base = mono_type_get_type(mono_class_enum_basetype(elementClass));
            if (base == MONO_TYPE_U1)
                TransferValueArray<uint8_t>(transfer, target, metaFlags);
            else if (base == MONO_TYPE_I4)
                TransferValueArray<int>(transfer, target, metaFlags);
            else
                ErrorString(FormatString("Unsupported enum type: %s", target.name).c_str());
            break;
        }
        // Must come before the serializable test: these elements are stored as references by ID,
        // not by their contents.
        if (common.object != nullptr && mono_class_is_subclass_of(elementClass, common.object, 0) &&
            ScriptingClassToClassID(elementClass) != -1)
        {
            TransferPointerArray(transfer, target, metaFlags);
            break;
        }
        // The depth limit ends the recursion for a class that holds an array of itself, which the
        // type-tree pass would otherwise describe without end. At depth 7 the elements are still
        // walked, at depth 8, but arrays of serializable objects inside those are skipped. Structs
        // are not of kind MONO_TYPE_CLASS and so do not get here.
        if (target.elementKind == MONO_TYPE_CLASS && context.depth <= kMaximumScriptFieldDepth &&
            IsSerializableScriptClass(elementClass))
            TransferSerializableArray(transfer, context, target, metaFlags);
        break;
    }

    // Puts a newly made list into the script's field; for a list that already existed this stores
    // the same reference again.
    if (list != nullptr && context.object != nullptr)
        mono_field_set_value(context.object, field, list);
}

// The template's body is visible only here, so a pass type used elsewhere needs its own
// instantiation in this list or it will not link.
template void TransferScriptArrayField<BinaryWriteTransfer>(BinaryWriteTransfer&, const ScriptTransferContext&,
                                                            MonoClassField*, MonoType*, int);
template void TransferScriptArrayField<BinaryReadTransfer>(BinaryReadTransfer&, const ScriptTransferContext&,
                                                           MonoClassField*, MonoType*, int);
template void TransferScriptArrayField<RemapTransfer>(RemapTransfer&, const ScriptTransferContext&, MonoClassField*,
                                                      MonoType*, int);
template void TransferScriptArrayField<TypeTreeTransfer>(TypeTreeTransfer&, const ScriptTransferContext&,
                                                         MonoClassField*, MonoType*, int);
