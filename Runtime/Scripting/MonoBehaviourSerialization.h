#pragma once

#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <type_traits>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class RemapTransfer;
class TypeTreeTransfer;

// The generic walk over a script class's fields that every transfer pass runs for script
// components: no per-class code, no field names or versions in the binary form.

// What the walk carries down into base classes and nested serializable objects.
struct ScriptTransferContext
{
    // Null in the type-tree pass where no object exists.
    MonoObject* object = nullptr;
    // The class whose declared fields are walked (the object's class or one of its bases).
    MonoClass* klass = nullptr;
    bool serializePrivate = false;
    const CommonScriptingClasses* common = nullptr;
    // 0 for the script instance, one more per nested serializable object.
    int depth = 0;
};

// Nesting deeper than this stops the walk of a class at its next nested-object field.
constexpr int kMaximumScriptFieldDepth = 7;
constexpr int kScriptFieldMetaFlags = 0x0800;
constexpr int kScriptByteFieldMetaFlags = 0x0900;

// Which pass a walk runs in.
template <class T>
constexpr bool kIsScriptReadPass = std::is_same_v<T, BinaryReadTransfer>;
template <class T>
constexpr bool kIsScriptWritePass = std::is_same_v<T, BinaryWriteTransfer>;
template <class T>
constexpr bool kIsScriptRemapPass = std::is_same_v<T, RemapTransfer>;
template <class T>
constexpr bool kIsScriptTypeTreePass = std::is_same_v<T, TypeTreeTransfer>;

// The class's own attributes include SerializePrivateVariables.
bool HasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& common);

// A nested serializable class: marked Serializable, not from the class library, from a loaded
// script assembly.
bool IsSerializableScriptClass(MonoClass* klass);

// A new object of the class with its parameterless constructor run (a throwing constructor is
// logged and the object used all the same); null when it cannot be made.
MonoObject* NewConstructedScriptObject(MonoClass* klass);

// The wrapper of the instance ID when it is an instance of the class; else null.
MonoObject* GetScriptWrapperOfClass(int instanceID, MonoClass* klass, bool threadSafe);

// The field's object, made with its parameterless constructor and stored in the field when
// null. Without an owner (type-tree pass) an unconstructed object that is stored nowhere.
MonoObject* GetOrCreateScriptFieldObject(MonoObject* owner, MonoClassField* field, MonoClass* klass);

// Defined for BinaryWriteTransfer, BinaryReadTransfer, RemapTransfer and TypeTreeTransfer.
template <class TransferFunction>
void TransferScriptInstance(TransferFunction& transfer, MonoObject* instance, MonoClass* klass);
template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, const ScriptTransferContext& context);
// Array and List<T> fields (MonoBehaviourSerialization_Array.cpp).
template <class TransferFunction>
void TransferScriptArrayField(TransferFunction& transfer, const ScriptTransferContext& context,
                              MonoClassField* field, MonoType* fieldType, int metaFlags);
