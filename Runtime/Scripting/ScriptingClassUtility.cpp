/*
 * Answers native code's questions about managed classes, methods and fields through the Mono
 * embedding API. A target that does not exist is reported as null, false or -1, not by an
 * exception. The method searches share one walker that climbs from the class through its parents
 * and takes a predicate, so a match in a derived class wins over one in a base. The native pointer
 * lookup, the frequent path, keeps its last result per thread.
 */
#include "Runtime/Scripting/ScriptingClassUtility.h"

#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Mono/MonoManager.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include <cstdint>
#include <cstring>

namespace
{
// Carries the request into the assembly callback and the answer back out, since
// mono_assembly_foreach hands over just one untyped pointer.
struct ClassSearch
{
    const char* nameSpace;
    const char* name;
    MonoClass* found;
};

void SearchAssembly(void* assembly, void* userData)
{
    ClassSearch& search = *static_cast<ClassSearch*>(userData);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    if (image == nullptr)
        return;
    // A later hit overwrites an earlier one and the callback has no way to end the walk, so of two
    // assemblies with the same class the one visited last wins.
    if (MonoClass* klass = mono_class_from_name(image, search.nameSpace, search.name))
        search.found = klass;
}

// A method whose signature cannot be had counts as no instance method, which lets
// FindParameterlessInstanceMethod use the signature afterwards without a null check.
bool IsInstanceMethod(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr && mono_signature_is_instance(signature);
}

template <class Predicate>
MonoMethod* FindInHierarchy(MonoClass* klass, Predicate matches)
{
    for (MonoClass* at = klass; at != nullptr; at = mono_class_get_parent(at))
    {
        // Mono keeps its place in this pointer, so it must start at null for each class; carried
        // over, it would still refer to the previous class's methods.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(at, &iterator))
            if (matches(method))
                return method;
    }
    return nullptr;
}
} // namespace

MonoClass* FindCorlibClass(const char* nameSpace, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), nameSpace, name);
}

MonoClass* FindClassInAnyAssembly(const char* nameSpace, const char* name)
{
    ClassSearch search{nameSpace, name, nullptr};
    mono_assembly_foreach(&SearchAssembly, &search);
    return search.found;
}

MonoClass* ScriptingTypeToClass(MonoReflectionType* type)
{
    return type != nullptr ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}

MonoClass* GetClassOfSystemType(MonoReflectionType* type)
{
    return ScriptingTypeToClass(type);
}

bool IsNativeBackedEngineClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (klass == nullptr || manager == nullptr)
        return false;
    MonoImage* engine = manager->GetEngineImage();
    if (engine == nullptr || mono_class_get_image(klass) != engine)
        return false;
    MonoClass* behaviour = manager->GetCommonClasses().monoBehaviour;
    // Mono counts a class as a subclass of itself, so MonoBehaviour is ruled out along with
    // everything derived from it. While that class is unknown, each class of the engine image
    // passes.
    return behaviour == nullptr || !mono_class_is_subclass_of(klass, behaviour, 0);
}

MonoClass* GetMethodReturnClass(MonoMethod* method)
{
    MonoMethodSignature* signature = method != nullptr ? mono_method_signature(method) : nullptr;
    MonoType* type = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass)
{
    if (method == nullptr || attributeClass == nullptr)
        return false;
    MonoGCUnsafeRegion unsafeRegion;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
    if (attributes == nullptr)
        return false;
    // The attribute info belongs to the caller and is freed once the answer is taken; a null info,
    // handled above, leaves nothing to free.
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

bool IsBoxedTrue(MonoObject* object)
{
    if (object == nullptr)
        return false;
    MonoType* type = mono_class_get_type(mono_object_get_class(object));
    // The type is checked before unboxing, because the first byte of another boxed value would
    // otherwise be read as a Boolean. A boxed int 1 therefore gives false.
    if (mono_type_get_type(type) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}

MonoClassField* GetListStorageField(MonoType* type)
{
    if (type == nullptr || mono_type_get_type(type) != MONO_TYPE_GENERICINST)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // The image is compared as well as the names: a List`1 from another assembly could declare its
    // fields in a different order, and the lookup below depends on that order.
    if (klass == nullptr || mono_class_get_image(klass) != mono_get_corlib() ||
        std::strcmp(mono_class_get_name(klass), "List`1") != 0 ||
        std::strcmp(mono_class_get_namespace(klass), "System.Collections.Generic") != 0)
        return nullptr;
    // The first call only steps the iterator over one field and the second call's field is
    // returned. The field's name is not checked, so this holds only while the class library
    // declares the backing array second.
    void* iterator = nullptr;
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic)
{
    // Instance methods match when isStatic is false (true != false) and static ones when it is
    // true (false != true). Parameters are not compared, so the first overload met wins.
    return FindInHierarchy(
        klass, [&](MonoMethod* method)
        { return std::strcmp(mono_method_get_name(method), name) == 0 && IsInstanceMethod(method) != isStatic; });
}

MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name)
{
    return FindInHierarchy(klass,
                           [&](MonoMethod* method)
                           {
                               if (std::strcmp(mono_method_get_name(method), name) != 0 || !IsInstanceMethod(method))
                                   return false;
                               // Mono's count leaves out the implicit this, so 0 means an empty
                               // parameter list. Overloads with parameters are passed over and the
                               // search goes on, into the parents if need be.
                               return mono_signature_get_param_count(mono_method_signature(method)) == 0;
                           });
}

MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    return FindInHierarchy(klass,
                           [&](MonoMethod* method)
                           {
                               const char* name = mono_method_get_name(method);
                               const size_t length = std::strlen(name);
                               // The length test comes first, as a shorter name would put the
                               // comparison before its start. For the suffix ".Dispose" (8) and
                               // the name "System.IDisposable.Dispose" (26), the comparison begins
                               // at offset 18.
                               return length >= suffixLength &&
                                      std::strcmp(name + length - suffixLength, suffix) == 0 &&
                                      IsInstanceMethod(method);
                           });
}

MonoClassField* FindFirstInstanceFieldOfClass(MonoObject* object, const char* className)
{
    for (MonoClass* klass = mono_object_get_class(object); klass != nullptr; klass = mono_class_get_parent(klass))
    {
        // Classes are compared by bare name, without the namespace. A matching class that declares
        // no instance field does not end the walk; its parents are still tried.
        if (std::strcmp(mono_class_get_name(klass), className) != 0)
            continue;
        void* iter = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iter))
            if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0)
                return field;
    }
    return nullptr;
}

void* GetNativePointerOfClass(MonoObject* object, const char* className)
{
    if (object == nullptr)
        return nullptr;
    // Bindings call this on every member access, mostly with one class: the last class (by the
    // object's vtable, read from the runtime's public object header, which costs no runtime
    // call) and name keep their field's offset; class layouts never change while the runtime
    // lives.
    struct LastLookup
    {
        const MonoVTable* vtable = nullptr;
        const char* className = nullptr;
        uint32_t offset = 0;
        bool found = false;
    };
    // One entry per thread needs no lock, and no thread can see another's half-written entry.
    thread_local LastLookup last;
    const MonoVTable* vtable = object->vtable;
    // The name is compared by address, not by text. Equal text at another address merely costs a
    // new search, but a buffer reused for a different name would hit the old entry, so callers
    // should pass literals or other strings that never change.
    if (vtable != last.vtable || className != last.className)
    {
        MonoClassField* field = FindFirstInstanceFieldOfClass(object, className);
        last.vtable = vtable;
        last.className = className;
        last.found = field != nullptr;
        // A failed search is remembered too, so the hierarchy is not walked again for it; found
        // marks that case, because 0 here is just a filler.
        last.offset = field != nullptr ? mono_field_get_offset(field) : 0;
    }
    void* pointer = nullptr;
    if (last.found)
        std::memcpy(&pointer, reinterpret_cast<const char*>(object) + last.offset, sizeof(pointer));
    return pointer;
}

int GetValueTypeFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    // Mono counts field offsets from the start of the boxed object, header included. With a
    // 16-byte header, a field reported at 20 lies at 4 in the unboxed value.
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject))
                            : -1;
}
