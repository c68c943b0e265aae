/*
 * Turns a JSON description of a scene or prefab into live game objects. ReadFile and Parse check
 * the outer shape and keep the document; Build then makes the whole object tree with its
 * components, sets the fields, and switches off inactive objects last. Fields wait for the tree
 * because they may refer to objects that come later in the text. SceneFieldResolver converts JSON
 * into managed values for script fields, while native components go through a table of setters
 * that use it for assets and texts. Failures in Build release what was made, and messages are put
 * together from fragments on the way up.
 */
#include "tools/DataBuilder/SceneDescription.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "tools/DataBuilder/BuilderScriptHost.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

using Json = nlohmann::json;

// Build reads the document without changing it, so one parsed description can be built again. The
// pending fields point into root, which must therefore stay in place while Build runs.
struct SceneDescription::Document
{
    Json root;
};

namespace
{
// The static bit in the attribute flags that mono_field_get_flags returns.
constexpr uint32_t kFieldStatic = 0x10;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Each axis gives a quaternion of the half angle, and in the product the rightmost factor applies
// first. For (0, 90, 0) hy is 45 degrees, so qy is about (0, 0.707, 0, 0.707); qx and qz are
// identities and the result is qy.
Quaternionf EulerDegreesToQuaternion(float x, float y, float z)
{
    // Applied z, then x, then y, as the engine's Euler angles are.
    const float hx = x * kDegreesToRadians * 0.5f, hy = y * kDegreesToRadians * 0.5f,
                hz = z * kDegreesToRadians * 0.5f;
    const Quaternionf qx(std::sin(hx), 0, 0, std::cos(hx));
    const Quaternionf qy(0, std::sin(hy), 0, std::cos(hy));
    const Quaternionf qz(0, 0, std::sin(hz), std::cos(hz));
    return qy * qx * qz;
}

// Reads an array of minimum to maximum numbers; out needs room for maximum floats. Entries beyond
// the array's size keep what the caller put there, which is how optional components get defaults:
// a colour [1, 0, 0] leaves out[3] alone. After a false return, out may be partly written.
bool ReadFloats(const Json& value, size_t minimum, size_t maximum, float* out)
{
    if (!value.is_array() || value.size() < minimum || value.size() > maximum)
        return false;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (!value[i].is_number())
            return false;
        out[i] = value[i].get<float>();
    }
    return true;
}

// Takes JSON integers only, so 2.0 is refused although its value is whole. The number is read
// wider than int and checked, so 4294967295 is refused instead of wrapping; out is untouched on
// failure.
bool ReadInt(const Json& value, int& out)
{
    if (!value.is_number_integer())
        return false;
    const auto number = value.get<long long>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(number);
    return true;
}

// A managed value converted from the description: the bytes of a value type or a reference.
struct ManagedValue
{
    // Used for value types only, and sized exactly as the managed type, since Mono copies from
    // this buffer.
    std::vector<uint8_t> bytes;
    MonoObject* reference = nullptr;
    // Tells the user of the value which member counts. It is also set for null, where reference
    // stays null, so that a null reference differs from an empty byte buffer.
    bool isReference = false;
};

// The size comes from T, so callers cast to the managed width first: a bool is stored as one
// uint8_t.
template <class T>
void SetBytes(ManagedValue& value, const T& data)
{
    value.bytes.resize(sizeof(T));
    std::memcpy(value.bytes.data(), &data, sizeof(T));
}

// Mono allocates the returned name, so it is copied into a string and then freed.
std::string TypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "?";
    mono_free(name);
    return text;
}
} // namespace

// What one build needs while it resolves fields: the description's objects, its assets and the
// script host, and the place errors name.
class SceneFieldResolver
{
public:
    // Keeps references, not copies, so the arguments must outlive the resolver. Build creates it
    // before any object exists, and objects added to the path map later are still found.
    SceneFieldResolver(const std::string& source, bool prefab, const std::map<std::string, Tovak::GameObject*>& byPath,
                       const SceneAssetTable& assets, BuilderScriptHost& scripts)
        : m_Source(source), m_Prefab(prefab), m_ByPath(byPath), m_Assets(assets), m_Scripts(scripts)
    {
    }

    // Gives the prefix of an error, such as "menu.json: Root/Title: "; the callers append the
    // rest.
    std::string Where(const std::string& path) const { return m_Source + ": " + path + ": "; }

    Object* FindAsset(const std::string& name) const
    {
        auto found = m_Assets.find(name);
        return found != m_Assets.end() ? found->second : nullptr;
    }

    // {"asset": NAME} of the wanted class, or null; an error when it names nothing or another class.
    bool ResolveAsset(const Json& value, int classID, Object*& asset, std::string& error) const
    {
        // Cleared first, so that null in the description returns true with a null asset. Setters
        // use that to clear a reference.
        asset = nullptr;
        if (value.is_null())
            return true;
        if (!value.is_object() || !value.contains("asset") || !value["asset"].is_string() || value.size() != 1)
        {
            error = "expects {\"asset\": NAME} or null";
            return false;
        }
        const std::string name = value["asset"].get<std::string>();
        asset = FindAsset(name);
        if (asset == nullptr)
        {
            error = "no asset '" + name + "'";
            return false;
        }
        // A derived class is accepted. Because of this test the callers may static_cast the result
        // to the class they asked for.
        if (!asset->IsDerivedFrom(classID))
        {
            error = "the asset '" + name + "' is a " + Object::ClassName(*asset) + ", not a " +
                    Object::ClassIDToString(classID);
            return false;
        }
        return true;
    }

    // A string, or {"registry": NAME} of the registry's string literals.
    bool ResolveText(const Json& value, std::string& text, std::string& error) const
    {
        if (value.is_string())
        {
            text = value.get<std::string>();
            return true;
        }
        if (value.is_object() && value.size() == 1 && value.contains("registry") && value["registry"].is_string())
        {
            MonoObject* literal = m_Scripts.GetRegistryValue(value["registry"].get<std::string>());
            // Registry values come back as boxed objects of any type, so the class is checked
            // before the cast to a string.
            if (literal == nullptr || mono_object_get_class(literal) != mono_get_string_class())
            {
                error = "the registry has no text '" + value["registry"].get<std::string>() + "'";
                return false;
            }
            text = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(literal));
            return true;
        }
        // A third form besides the two above: the key is looked up in the UI text table, and an
        // unknown key is an error, so a mistyped key does not end up as visible text.
        if (value.is_object() && value.size() == 1 && value.contains("uiText") && value["uiText"].is_string())
        {
            const std::string key = value["uiText"].get<std::string>();
            const std::string* found = m_Scripts.FindInterfaceText(key);
            if (found == nullptr)
            {
                error = "the UI text table holds no key '" + key + "'";
                return false;
            }
            text = *found;
            return true;
        }
        error = "expects a string, {\"registry\": NAME} or {\"uiText\": KEY}";
        return false;
    }

    // Picks the conversion by the Mono type of the field or element, and calls itself for elements
    // through ConvertArray and ConvertList. Errors are fragments that continue a sentence: the
    // caller puts "the field 'speed' " before "expects a number". A new case must word its errors
    // the same way.
    bool Convert(MonoType* type, const Json& value, ManagedValue& out, std::string& error) const
    {
        const int kind = mono_type_get_type(type);
        switch (kind)
        {
        case MONO_TYPE_I4:
        {
            int number = 0;
            // An int may also come from the registry, but only from a boxed Int32; unboxing
            // another type as int would misread its bytes.
            if (value.is_object() && value.contains("registry") && value["registry"].is_string())
            {
                MonoObject* literal = m_Scripts.GetRegistryValue(value["registry"].get<std::string>());
                if (literal == nullptr || mono_object_get_class(literal) != mono_get_int32_class())
                {
                    error = "the registry has no int '" + value["registry"].get<std::string>() + "'";
                    return false;
                }
                number = *static_cast<int*>(mono_object_unbox(literal));
            }
            else if (!ReadInt(value, number))
            {
                error = "expects an int";
                return false;
            }
            SetBytes(out, number);
            return true;
        }
        case MONO_TYPE_R4:
            if (!value.is_number())
            {
                error = "expects a number";
                return false;
            }
            SetBytes(out, value.get<float>());
            return true;
        case MONO_TYPE_R8:
            if (!value.is_number())
            {
                error = "expects a number";
                return false;
            }
            SetBytes(out, value.get<double>());
            return true;
        case MONO_TYPE_BOOLEAN:
            if (!value.is_boolean())
            {
                error = "expects true or false";
                return false;
            }
            // A managed bool takes one byte, so it is written as 0 or 1 in a uint8_t.
            SetBytes(out, static_cast<uint8_t>(value.get<bool>() ? 1 : 0));
            return true;
        case MONO_TYPE_U1:
        {
            int number = 0;
            // The range is tested before the cast, so 256 is an error and does not become 0.
            if (!ReadInt(value, number) || number < 0 || number > 255)
            {
                error = "expects an int of 0 to 255";
                return false;
            }
            SetBytes(out, static_cast<uint8_t>(number));
            return true;
        }
        case MONO_TYPE_STRING:
        {
            // Set before the null test, so a null string is stored as a null reference. The text
            // "" is different: it makes an empty managed string.
            out.isReference = true;
            if (value.is_null())
                return true;
            std::string text;
            if (!ResolveText(value, text, error))
                return false;
            out.reference = reinterpret_cast<MonoObject*>(CreateScriptingStringFromStd(text));
            return true;
        }
        case MONO_TYPE_VALUETYPE:
            return ConvertValueType(mono_class_from_mono_type(type), value, out, error);
        case MONO_TYPE_SZARRAY:
            return ConvertArray(mono_class_get_element_class(mono_class_from_mono_type(type)), value, out, error);
        case MONO_TYPE_CLASS:
            return ConvertReference(mono_class_from_mono_type(type), value, out, error);
        // Generic types are left to ConvertList, which refuses those other than List.
        case MONO_TYPE_GENERICINST:
            return ConvertList(mono_class_from_mono_type(type), value, out, error);
        default:
            error = "has a type the descriptions cannot set (" + TypeName(type) + ")";
            return false;
        }
    }

private:
    // Handles enumerations and a fixed set of engine structs, which are told apart by name alone.
    // Other structs are refused, as their layout is not known here.
    bool ConvertValueType(MonoClass* klass, const Json& value, ManagedValue& out, std::string& error) const
    {
        if (mono_class_is_enum(klass))
        {
            int number = 0;
            if (value.is_string())
            {
                // Enumeration members are static fields of their class. The static test passes
                // over the instance field that holds an enumeration's value, so naming that field
                // gives "no member" too.
                MonoClassField* member = mono_class_get_field_from_name(klass, value.get<std::string>().c_str());
                MonoObject* boxed = member != nullptr && (mono_field_get_flags(member) & kFieldStatic) != 0
                                        ? mono_field_get_value_object(mono_domain_get(), member, nullptr)
                                        : nullptr;
                if (boxed == nullptr)
                {
                    error = "the enumeration " + std::string(mono_class_get_name(klass)) + " has no member '" +
                            value.get<std::string>() + "'";
                    return false;
                }
                number = *static_cast<int*>(mono_object_unbox(boxed));
            }
            else if (!ReadInt(value, number))
            {
                error = "expects a member name of " + std::string(mono_class_get_name(klass));
                return false;
            }
            // The byte count must match the enumeration's base type: one byte for a byte
            // enumeration, otherwise four.
            if (mono_type_get_type(mono_class_enum_basetype(klass)) == MONO_TYPE_U1)
                SetBytes(out, static_cast<uint8_t>(number));
            else
                SetBytes(out, number);
            return true;
        }
        const std::string name = mono_class_get_name(klass);
        size_t minimum = 0, maximum = 0;
        float defaults[4] = {0, 0, 0, 0};
        if (name == "Vector2")
            minimum = maximum = 2;
        else if (name == "Vector3")
            minimum = maximum = 3;
        else if (name == "Vector4" || name == "Quaternion" || name == "Rect")
            minimum = maximum = 4;
        else if (name == "Color")
        {
            // Alpha may be left out and is then 1: [1, 0.5, 0] gives the components 1, 0.5, 0, 1.
            minimum = 3;
            maximum = 4;
            defaults[3] = 1.0f;
        }
        else
        {
            error = "has a type the descriptions cannot set (" + name + ")";
            return false;
        }
        float components[4] = {defaults[0], defaults[1], defaults[2], defaults[3]};
        if (!ReadFloats(value, minimum, maximum, components))
        {
            error = "expects " + std::to_string(minimum) +
                    (maximum != minimum ? " or " + std::to_string(maximum) : std::string()) + " numbers (" + name + ")";
            return false;
        }
        // Copies just the floats the type has: 8 bytes for a Vector2, 12 for a Vector3, 16 for the
        // types with four components.
        out.bytes.resize(sizeof(float) * (name == "Color" ? 4 : maximum));
        std::memcpy(out.bytes.data(), components, out.bytes.size());
        return true;
    }

    // Null gives a null array and [] an array of length 0. Elements are converted one at a time
    // and the array is handed out only when the last has succeeded.
    bool ConvertArray(MonoClass* element, const Json& value, ManagedValue& out, std::string& error) const
    {
        out.isReference = true;
        if (value.is_null())
            return true;
        if (!value.is_array())
        {
            error = "expects an array";
            return false;
        }
        MonoArray* array = mono_array_new(mono_domain_get(), element, value.size());
        MonoType* elementType = mono_class_get_type(element);
        // Decides how elements are laid out: references are pointer-sized slots, while value types
        // lie in the array itself at their own size.
        const bool referenceElements = !mono_class_is_valuetype(element);
        int alignment = 0;
        const int size = referenceElements ? static_cast<int>(sizeof(void*))
                                           : mono_class_value_size(element, reinterpret_cast<uint32_t*>(&alignment));
        for (size_t i = 0; i < value.size(); ++i)
        {
            ManagedValue item;
            if (!Convert(elementType, value[i], item, error))
            {
                // Puts the index before the inner message, which gives "element 2 expects an int";
                // with nested arrays the indexes line up from the outside in.
                error = "element " + std::to_string(i) + " " + error;
                return false;
            }
            // Goes through Mono's setter and not a plain copy, so that the garbage collector
            // learns of the stored reference.
            if (referenceElements)
                mono_array_setref(array, i, item.reference);
            else if (item.bytes.size() == static_cast<size_t>(size))
                std::memcpy(mono_array_addr_with_size(array, size, i), item.bytes.data(), item.bytes.size());
        }
        out.reference = reinterpret_cast<MonoObject*>(array);
        return true;
    }

    // A List<T>: a new list with the elements added in order.
    bool ConvertList(MonoClass* klass, const Json& value, ManagedValue& out, std::string& error) const
    {
        out.isReference = true;
        // The name includes the count of type parameters, so List<T> is "List`1". Other generic
        // classes leave add null and are refused, even when the value is null.
        MonoMethod* add = std::string(mono_class_get_name(klass)) == "List`1"
                              ? mono_class_get_method_from_name(klass, "Add", 1)
                              : nullptr;
        if (add == nullptr)
        {
            error = "has a type the descriptions cannot set (" + std::string(mono_class_get_name(klass)) + ")";
            return false;
        }
        if (value.is_null())
            return true;
        if (!value.is_array())
        {
            error = "expects an array";
            return false;
        }
        // A null iterator makes Mono return the first parameter, which for Add is the element type
        // with T already filled in.
        void* iterator = nullptr;
        MonoType* elementType = mono_signature_get_params(mono_method_signature(add), &iterator);
        MonoObject* list = mono_object_new(mono_domain_get(), klass);
        // mono_object_new only allocates. The constructor has to run before Add, which works on
        // the list's internal array.
        mono_runtime_object_init(list);
        for (size_t i = 0; i < value.size(); ++i)
        {
            ManagedValue item;
            if (!Convert(elementType, value[i], item, error))
            {
                error = "element " + std::to_string(i) + " " + error;
                return false;
            }
            // mono_runtime_invoke expects the object pointer itself for a reference argument and a
            // pointer to the raw data for a value type. The item lives until the call returns, so
            // its bytes stay valid.
            void* arguments[] = {item.isReference ? static_cast<void*>(item.reference)
                                                  : static_cast<void*>(item.bytes.data())};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(add, list, arguments, &exception);
            // An exception thrown by Add is caught in this object and reported as an error, with
            // the element's index.
            if (exception != nullptr)
            {
                error = "element " + std::to_string(i) + " could not be added";
                return false;
            }
        }
        out.reference = list;
        return true;
    }

    // Resolves to an asset or to an object of this description and checks that the result fits the
    // field's class. The description names no component: the field's type decides which one on the
    // object is taken.
    bool ConvertReference(MonoClass* klass, const Json& value, ManagedValue& out, std::string& error) const
    {
        out.isReference = true;
        if (value.is_null())
            return true;
        if (!value.is_object() || value.size() < 1)
        {
            error = "expects {\"object\": PATH}, {\"asset\": NAME} or null";
            return false;
        }
        MonoObject* wrapper = nullptr;
        std::string what;
        if (value.contains("asset") && value["asset"].is_string() && value.size() == 1)
        {
            what = "the asset '" + value["asset"].get<std::string>() + "'";
            Object* asset = FindAsset(value["asset"].get<std::string>());
            if (asset == nullptr)
            {
                error = "refers to no asset '" + value["asset"].get<std::string>() + "'";
                return false;
            }
            wrapper = GetOrCreateScriptingWrapperOfType(asset, nullptr);
        }
        else if (value.contains("object") && value["object"].is_string() && value.size() == 1)
        {
            const std::string path = value["object"].get<std::string>();
            what = "the object '" + path + "'";
            auto found = m_ByPath.find(path);
            if (found == m_ByPath.end())
            {
                // The lookup covers this description's objects alone, in a prefab and in a scene;
                // only the wording differs.
                error = m_Prefab ? "refers to '" + path + "', which is not part of the prefab (a prefab refers only to its own objects)"
                                 : "refers to no object '" + path + "'";
                return false;
            }
            wrapper = WrapperOn(*found->second, klass);
        }
        else
        {
            error = "expects {\"object\": PATH}, {\"asset\": NAME} or null";
            return false;
        }
        // One test serves both forms. It catches an asset of another class, and an object without
        // a component of the class, for which WrapperOn returns null.
        if (wrapper == nullptr || mono_object_isinst(wrapper, klass) == nullptr)
        {
            error = what + " is no " + mono_class_get_name(klass);
            return false;
        }
        out.reference = wrapper;
        return true;
    }

    // The game object itself, or its first component (or behaviour) of the class.
    static MonoObject* WrapperOn(Tovak::GameObject& gameObject, MonoClass* klass)
    {
        // The game object is tried before its components, so a field typed as a base class of both
        // receives the game object.
        MonoObject* self = GetOrCreateScriptingWrapperOfType(&gameObject, nullptr);
        if (self != nullptr && mono_object_isinst(self, klass) != nullptr)
            return self;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i);
            MonoObject* wrapper = nullptr;
            // For a behaviour the script instance is tested, as that is the object whose class is
            // the script's own. Other components are tested by their wrapper.
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(component))
                wrapper = behaviour->GetInstance();
            else if (component != nullptr)
                wrapper = GetOrCreateScriptingWrapperOfType(component, nullptr);
            if (wrapper != nullptr && mono_object_isinst(wrapper, klass) != nullptr)
                return wrapper;
        }
        return nullptr;
    }

    // References to members of the SceneDescription being built and to Build's arguments, so a
    // resolver must not be kept after Build returns.
    const std::string& m_Source;
    bool m_Prefab;
    const std::map<std::string, Tovak::GameObject*>& m_ByPath;
    const SceneAssetTable& m_Assets;
    BuilderScriptHost& m_Scripts;
};

namespace
{
using NativeSetter = std::function<bool(Tovak::Component&, const std::string&, const Json&,
                                        const SceneFieldResolver&, std::string&)>;

// The Need functions join the JSON check and the error fragment, so that setters can be single
// expressions. On failure they leave out as it was, and Build adds the field's name in front.
bool NeedFloat(const Json& value, float& out, std::string& error)
{
    if (!value.is_number())
    {
        error = "expects a number";
        return false;
    }
    out = value.get<float>();
    return true;
}

bool NeedBool(const Json& value, bool& out, std::string& error)
{
    if (!value.is_boolean())
    {
        error = "expects true or false";
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool NeedInt(const Json& value, int& out, std::string& error)
{
    if (!ReadInt(value, out))
    {
        error = "expects an int";
        return false;
    }
    return true;
}

bool NeedVector(const Json& value, Vector3f& out, std::string& error)
{
    float v[3] = {0, 0, 0};
    if (!ReadFloats(value, 3, 3, v))
    {
        error = "expects 3 numbers";
        return false;
    }
    out = Vector3f(v[0], v[1], v[2]);
    return true;
}

// The pattern of the setters here: the key selects the field, the value is checked, and the
// component is touched only if the check passed. The static_cast relies on the setter table, which
// pairs this function with the type name "Camera".
bool SetCameraField(Tovak::Component& component, const std::string& key, const Json& value,
                    const SceneFieldResolver&, std::string& error)
{
    Camera& camera = static_cast<Camera&>(component);
    float number = 0;
    bool flag = false;
    int integer = 0;
    // The setter call returns nothing usable as a bool, so the comma expression turns it into
    // true. It is evaluated only when NeedBool succeeded; the lines below work the same way.
    if (key == "orthographic")
        return NeedBool(value, flag, error) && (camera.SetOrthographic(flag), true);
    if (key == "orthographicSize")
        return NeedFloat(value, number, error) && (camera.SetOrthographicSize(number), true);
    if (key == "depth")
        return NeedFloat(value, number, error) && (camera.SetDepth(number), true);
    if (key == "fieldOfView")
        return NeedFloat(value, number, error) && (camera.SetFov(number), true);
    if (key == "near")
        return NeedFloat(value, number, error) && (camera.SetNear(number), true);
    if (key == "far")
        return NeedFloat(value, number, error) && (camera.SetFar(number), true);
    if (key == "clearFlags")
        return NeedInt(value, integer, error) && (camera.SetClearFlags(static_cast<uint32_t>(integer)), true);
    // The mask is read as a signed int, so all 32 layers are written as -1, which the cast turns
    // into 0xFFFFFFFF. The unsigned form 4294967295 is refused by ReadInt.
    if (key == "cullingMask")
        return NeedInt(value, integer, error) && (camera.SetCullingMask(static_cast<uint32_t>(integer)), true);
    if (key == "backgroundColor")
    {
        // Starts with alpha 1, which stays when the description gives three numbers.
        float c[4] = {0, 0, 0, 1};
        if (!ReadFloats(value, 3, 4, c))
        {
            error = "expects 3 or 4 numbers";
            return false;
        }
        camera.SetBackgroundColor(ColorRGBAf(c[0], c[1], c[2], c[3]));
        return true;
    }
    if (key == "rect")
    {
        // The normalized viewport: x, y, width, height.
        float r[4] = {0, 0, 1, 1};
        if (!ReadFloats(value, 4, 4, r))
        {
            error = "expects 4 numbers (x, y, width, height)";
            return false;
        }
        camera.SetNormalizedViewportRect(Rectf(r[0], r[1], r[2], r[3]));
        return true;
    }
    // Build searches for the words "has no field" to tell an unknown key from a bad value. Keep
    // them in this message and in those of the other setters.
    error = "Camera has no field the descriptions set";
    return false;
}

bool SetMeshFilterField(Tovak::Component& component, const std::string& key, const Json& value,
                        const SceneFieldResolver& resolver, std::string& error)
{
    if (key != "mesh")
    {
        error = "MeshFilter has no field the descriptions set";
        return false;
    }
    Object* mesh = nullptr;
    // A null value passes and sets a null mesh; another kind of asset is refused here.
    if (!resolver.ResolveAsset(value, Mesh::GetClassIDStatic(), mesh, error))
        return false;
    static_cast<MeshFilter&>(component).SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(mesh)));
    return true;
}

bool SetRendererField(Tovak::Component& component, const std::string& key, const Json& value,
                      const SceneFieldResolver& resolver, std::string& error)
{
    Renderer& renderer = static_cast<Renderer&>(component);
    if (key == "enabled")
    {
        bool flag = false;
        return NeedBool(value, flag, error) && (renderer.SetEnabled(flag), true);
    }
    if (key == "materials")
    {
        if (!value.is_array())
        {
            error = "expects an array of {\"asset\": NAME}";
            return false;
        }
        // The slots must exist before they are filled by index, so the count is set first. An
        // empty array leaves the renderer with 0 materials, and a null entry leaves its slot empty
        // while keeping the later indexes in place.
        renderer.SetMaterialCount(static_cast<int>(value.size()));
        for (size_t i = 0; i < value.size(); ++i)
        {
            Object* material = nullptr;
            // A failure here can leave some slots set, which does no harm because Build then
            // releases the objects.
            if (!resolver.ResolveAsset(value[i], Tovak::Material::GetClassIDStatic(), material, error))
                return false;
            renderer.SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(material)), static_cast<int>(i));
        }
        return true;
    }
    error = "MeshRenderer has no field the descriptions set";
    return false;
}

bool SetTextMeshField(Tovak::Component& component, const std::string& key, const Json& value,
                      const SceneFieldResolver& resolver, std::string& error)
{
    TextMesh& text = static_cast<TextMesh&>(component);
    float number = 0;
    int integer = 0;
    if (key == "text")
    {
        std::string content;
        // Accepts what a string field of a script accepts: plain text, a registry name or a UI
        // text key.
        return resolver.ResolveText(value, content, error) && (text.SetText(content), true);
    }
    if (key == "font")
    {
        Object* font = nullptr;
        if (!resolver.ResolveAsset(value, Font::GetClassIDStatic(), font, error))
            return false;
        // The font is passed by instance ID, with 0 for none.
        text.SetFont(font != nullptr ? font->GetInstanceID() : 0);
        return true;
    }
    if (key == "characterSize")
        return NeedFloat(value, number, error) && (text.SetCharacterSize(number), true);
    if (key == "lineSpacing")
        return NeedFloat(value, number, error) && (text.SetLineSpacing(number), true);
    if (key == "offsetZ")
        return NeedFloat(value, number, error) && (text.SetOffsetZ(number), true);
    if (key == "anchor")
        return NeedInt(value, integer, error) && (text.SetAnchor(static_cast<int16_t>(integer)), true);
    if (key == "alignment")
        return NeedInt(value, integer, error) && (text.SetAlignment(static_cast<int16_t>(integer)), true);
    if (key == "fontSize")
        return NeedInt(value, integer, error) && (text.SetFontSize(integer), true);
    if (key == "fontStyle")
        return NeedInt(value, integer, error) && (text.SetFontStyle(integer), true);
    error = "TextMesh has no field the descriptions set";
    return false;
}

// A null clip is accepted and passed on as a null pointer.
bool SetAudioSourceField(Tovak::Component& component, const std::string& key, const Json& value,
                         const SceneFieldResolver& resolver, std::string& error)
{
    AudioSource& source = static_cast<AudioSource&>(component);
    float number = 0;
    bool flag = false;
    if (key == "clip")
    {
        Object* clip = nullptr;
        if (!resolver.ResolveAsset(value, AudioClip::GetClassIDStatic(), clip, error))
            return false;
        source.SetAudioClip(static_cast<AudioClip*>(clip));
        return true;
    }
    if (key == "loop")
        return NeedBool(value, flag, error) && (source.SetLoop(flag), true);
    if (key == "mute")
        return NeedBool(value, flag, error) && (source.SetMute(flag), true);
    if (key == "volume")
        return NeedFloat(value, number, error) && (source.SetVolume(number), true);
    if (key == "pitch")
        return NeedFloat(value, number, error) && (source.SetPitch(number), true);
    if (key == "playOnAwake")
        return NeedBool(value, flag, error) && (source.m_PlayOnAwake = flag, true);
    // Reached when no key above matched, so a misspelt field is an error and not silently dropped.
    error = "AudioSource has no field the descriptions set";
    return false;
}

bool SetAnimationField(Tovak::Component& component, const std::string& key, const Json& value,
                       const SceneFieldResolver& resolver, std::string& error)
{
    Animation& animation = static_cast<Animation&>(component);
    if (key == "clip")
    {
        Object* clip = nullptr;
        if (!resolver.ResolveAsset(value, AnimationClip::GetClassIDStatic(), clip, error))
            return false;
        animation.SetClip(PPtr<AnimationClip>(static_cast<AnimationClip*>(clip)));
        return true;
    }
    if (key == "clips")
    {
        if (!value.is_array())
        {
            error = "expects an array of {\"asset\": NAME}";
            return false;
        }
        // Collected here first and handed over in one call, so the component never holds part of
        // the list. A null entry is kept as an empty reference.
        Animation::Clips clips;
        for (const Json& item : value)
        {
            Object* clip = nullptr;
            if (!resolver.ResolveAsset(item, AnimationClip::GetClassIDStatic(), clip, error))
                return false;
            clips.push_back(PPtr<AnimationClip>(static_cast<AnimationClip*>(clip)));
        }
        animation.SetClips(clips);
        return true;
    }
    bool flag = false;
    int integer = 0;
    if (key == "playAutomatically")
        return NeedBool(value, flag, error) && (animation.SetPlayAutomatically(flag), true);
    if (key == "wrapMode")
        return NeedInt(value, integer, error) && (animation.SetWrapMode(integer), true);
    // "clip" and "clips" are separate fields: setting one here does not set the other.
    error = "Animation has no field the descriptions set";
    return false;
}

// Both fields take exactly three numbers; the check in NeedVector comes before the collider is
// changed.
bool SetBoxColliderField(Tovak::Component& component, const std::string& key, const Json& value,
                         const SceneFieldResolver&, std::string& error)
{
    BoxCollider& box = static_cast<BoxCollider&>(component);
    Vector3f vector;
    if (key == "center")
        return NeedVector(value, vector, error) && (box.SetCenter(vector), true);
    if (key == "size")
        return NeedVector(value, vector, error) && (box.SetSize(vector), true);
    error = "BoxCollider has no field the descriptions set";
    return false;
}

bool SetRigidbodyField(Tovak::Component& component, const std::string& key, const Json& value,
                       const SceneFieldResolver&, std::string& error)
{
    Rigidbody& body = static_cast<Rigidbody&>(component);
    float number = 0;
    bool flag = false;
    int integer = 0;
    if (key == "mass")
        return NeedFloat(value, number, error) && (body.SetMass(number), true);
    if (key == "drag")
        return NeedFloat(value, number, error) && (body.SetDrag(number), true);
    if (key == "angularDrag")
        return NeedFloat(value, number, error) && (body.SetAngularDrag(number), true);
    if (key == "isKinematic")
        return NeedBool(value, flag, error) && (body.SetIsKinematic(flag), true);
    if (key == "useGravity")
        return NeedBool(value, flag, error) && (body.SetUseGravity(flag), true);
    // The constraints are passed on as one int, without a check of its bits.
    if (key == "constraints")
        return NeedInt(value, integer, error) && (body.SetConstraints(integer), true);
    error = "Rigidbody has no field the descriptions set";
    return false;
}

// The table is also the list of native component types a description may use: Build refuses a type
// that is not a key. A new type needs an entry here, and a setter if it has fields.
const std::map<std::string, NativeSetter>& NativeSetters()
{
    // AudioListener has an empty setter: the component can be made, but Build reports any field
    // given for it. The map is built once, on the first call.
    static const std::map<std::string, NativeSetter> setters = {
        {"Camera", SetCameraField},           {"MeshFilter", SetMeshFilterField},
        {"MeshRenderer", SetRendererField},   {"TextMesh", SetTextMeshField},
        {"AudioSource", SetAudioSourceField}, {"Animation", SetAnimationField},
        {"BoxCollider", SetBoxColliderField}, {"Rigidbody", SetRigidbodyField},
        {"AudioListener", nullptr},
    };
    return setters;
}

// A field of the class or of one of its bases up to the engine's own.
MonoClassField* FindScriptField(MonoClass* klass, const std::string& name)
{
    // Goes upward from the instance's class, so fields declared in a script's base class can be
    // set as well.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        if (std::string(mono_class_get_namespace(current)) == "TovakEngine")
            break;
        // The first match decides. If it is static the result is null and Build reports "no
        // field", since a description sets values of one instance and not of the class.
        if (MonoClassField* field = mono_class_get_field_from_name(current, name.c_str()))
            return (mono_field_get_flags(field) & kFieldStatic) == 0 ? field : nullptr;
    }
    return nullptr;
}

// Field setting waits until every object of the description exists.
struct PendingFields
{
    // Not owned; valid as long as the description's objects are not released.
    Tovak::Component* component = nullptr;
    std::string path;
    std::string type;
    // Points into the parsed document, which saves a copy of the JSON and stays valid through
    // Build.
    const Json* fields = nullptr;
};
} // namespace

SceneDescription::SceneDescription() = default;

// The description owns what it built, so pointers from GetObjects or Find must not be used after
// it is gone.
SceneDescription::~SceneDescription()
{
    Release();
}

// Only roots are passed to the destroy call; the other two containers also list children and are
// just cleared. The document is kept, so Build may follow. Calling this with nothing built does
// nothing.
void SceneDescription::Release()
{
    for (Tovak::GameObject* root : m_Roots)
        DestroyObjectImmediate(root, true);
    m_Roots.clear();
    m_GameObjects.clear();
    m_ByPath.clear();
}

// The path also becomes the source name that error messages begin with.
bool SceneDescription::ReadFile(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadFileToString(text, path))
    {
        error = "cannot read " + path;
        return false;
    }
    return Parse(text, path, error);
}

// Checks the outer shape only; objects and components are checked in Build. Objects of an earlier
// build are destroyed even if the new text turns out to be wrong.
bool SceneDescription::Parse(const std::string& text, const std::string& sourceName, std::string& error)
{
    Release();
    m_Source = sourceName;
    m_Document = std::make_unique<Document>();
    // With exceptions turned off, the parser returns a discarded value for bad text, which the
    // next test catches.
    m_Document->root = Json::parse(text, nullptr, false);
    const Json& root = m_Document->root;
    if (root.is_discarded())
    {
        error = sourceName + ": not a JSON text";
        return false;
    }
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array())
    {
        error = sourceName + ": the description needs an \"objects\" array";
        return false;
    }
    // Unknown members are errors, so a misspelt "prefab" cannot quietly turn the text into a
    // scene.
    for (const auto& [key, value] : root.items())
        if (key != "objects" && key != "name" && key != "prefab")
        {
            error = sourceName + ": unknown member '" + key + "'";
            return false;
        }
    // Without a string as "name" the file name is used less its folder and extension:
    // "levels/menu.json" gives "menu".
    m_Name = root.contains("name") && root["name"].is_string()
                 ? root["name"].get<std::string>()
                 : std::filesystem::path(sourceName).stem().string();
    // A missing "prefab", or one that is not a bool, means a scene.
    m_Prefab = root.contains("prefab") && root["prefab"].is_boolean() && root["prefab"].get<bool>();
    if (m_Prefab && root["objects"].size() != 1)
    {
        error = sourceName + ": a prefab has exactly one root object";
        return false;
    }
    return true;
}

// Needs a Parse or ReadFile that returned true. It runs in three passes: make the tree, set the
// fields, apply the active flags. Objects of a previous build are destroyed first, and a failure
// in either of the first two passes leaves the description empty.
bool SceneDescription::Build(BuilderScriptHost& scripts, const SceneAssetTable& assets, std::string& error)
{
    Release();
    if (m_Document == nullptr)
    {
        error = "no description was read";
        return false;
    }
    SceneFieldResolver resolver(m_Source, m_Prefab, m_ByPath, assets, scripts);
    std::vector<PendingFields> pending;
    // Holds the requested active flags until the fields are set.
    std::vector<std::pair<Tovak::GameObject*, bool>> activity;

    // Objects first, so that fields may refer to any of them.
    std::function<bool(const Json&, Tovak::GameObject*, const std::string&)> make =
        [&](const Json& object, Tovak::GameObject* parent, const std::string& parentPath) -> bool {
        // An unnamed object has no path of its own, so the error names its parent, or "(top)" for
        // a root.
        if (!object.is_object() || !object.contains("name") || !object["name"].is_string())
        {
            error = resolver.Where(parentPath.empty() ? "(top)" : parentPath) + "an object needs a \"name\"";
            return false;
        }
        const std::string name = object["name"].get<std::string>();
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        // '/' joins the names into a path, so a name containing it could not be told from a parent
        // and child. A path must be unique because references, Find and PathOf use it: two roots
        // "A" clash, while "A/X" and "B/X" do not.
        if (name.empty() || name.find('/') != std::string::npos || m_ByPath.count(path) != 0)
        {
            error = resolver.Where(path) + "the name is empty, holds '/' or is taken by a sibling";
            return false;
        }
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (gameObject == nullptr)
        {
            error = resolver.Where(path) + "cannot create the object";
            return false;
        }
        // Recorded at once, so that Release finds the object if a later step fails. A child is not
        // listed as a root and is reached through its parent, to which it is attached a few lines
        // below.
        if (parent == nullptr)
            m_Roots.push_back(gameObject);
        m_GameObjects.push_back(gameObject);
        m_ByPath[path] = gameObject;
        // The parent is set before the members are read, so position, rotation and scale are
        // written as values local to that parent.
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (parent != nullptr)
            transform->SetParent(parent->QueryComponent<Transform>(), 0);

        // Takes the members of the object in one loop and refuses unknown ones. The three skipped
        // keys are handled before or after it.
        for (const auto& [key, value] : object.items())
        {
            std::string problem;
            if (key == "name" || key == "components" || key == "children")
                continue;
            if (key == "layer")
            {
                int layer = 0;
                // ReadInt comes first, so that layer holds a value before its range is tested.
                if (!ReadInt(value, layer) || layer < 0 || layer > 31)
                    problem = "\"layer\" expects an int of 0 to 31";
                else
                    gameObject->SetLayer(static_cast<uint32_t>(layer));
            }
            else if (key == "tag")
            {
                // A value that is not a string gives -1, the same as a failed lookup, so both end
                // in one error.
                const int tag = value.is_string() ? StringToTag(value.get<std::string>()) : -1;
                if (tag < 0)
                    problem = "\"tag\" names no tag";
                else
                    gameObject->SetTag(static_cast<uint16_t>(tag));
            }
            else if (key == "active")
            {
                if (!value.is_boolean())
                    problem = "\"active\" expects true or false";
                else
                    activity.emplace_back(gameObject, value.get<bool>());
            }
            else if (key == "position" || key == "rotation" || key == "scale")
            {
                Vector3f vector;
                if (!NeedVector(value, vector, problem))
                    problem = "\"" + key + "\" " + problem;
                else if (key == "position")
                    transform->SetLocalPosition(vector);
                else if (key == "scale")
                    transform->SetLocalScale(vector);
                else
                    transform->SetLocalRotation(EulerDegreesToQuaternion(vector.x, vector.y, vector.z));
            }
            else
                problem = "unknown member '" + key + "'";
            if (!problem.empty())
            {
                error = resolver.Where(path) + problem;
                return false;
            }
        }

        // Components are added in the order of the array. This comes before the children, so a
        // parent is complete except for its fields when its first child is made.
        if (object.contains("components"))
        {
            if (!object["components"].is_array())
            {
                error = resolver.Where(path) + "\"components\" expects an array";
                return false;
            }
            for (const Json& description : object["components"])
            {
                if (!description.is_object())
                {
                    error = resolver.Where(path) + "a component is an object";
                    return false;
                }
                const bool isScript = description.contains("script");
                // A missing "type" yields a JSON null, which the string test below refuses. If
                // both members are present, "script" wins and "type" is not read.
                const Json& typeName = isScript ? description["script"] : description.value("type", Json());
                if (!typeName.is_string())
                {
                    error = resolver.Where(path) + "a component needs a \"type\" or a \"script\"";
                    return false;
                }
                const std::string type = typeName.get<std::string>();
                std::string addError;
                Tovak::Component* component = nullptr;
                if (isScript)
                {
                    MonoScript* script = scripts.GetScript(type, addError);
                    if (script == nullptr)
                    {
                        error = resolver.Where(path) + addError;
                        return false;
                    }
                    component = AddComponentUnchecked(*gameObject, MonoBehaviour::GetClassIDStatic(), script, &addError);
                    if (component != nullptr)
                        static_cast<MonoBehaviour*>(component)->SetScript(script);
                }
                else
                {
                    // Looked up before the component is added. The later call to at() with the
                    // same type therefore always finds an entry.
                    auto setter = NativeSetters().find(type);
                    if (setter == NativeSetters().end())
                    {
                        error = resolver.Where(path) + "no component type '" + type + "' the descriptions make";
                        return false;
                    }
                    const int classID = Object::StringToClassID(type);
                    component = type == "Transform" ? nullptr
                                                    : AddComponentUnchecked(*gameObject, classID, nullptr, &addError);
                    // As the builder's other levels do: a camera starts from its reset values,
                    // a text mesh from its defaults.
                    if (auto* camera = dynamic_cast<Camera*>(component))
                        camera->Reset();
                    else if (auto* text = dynamic_cast<TextMesh*>(component))
                        text->ResetDefaults();
                }
                if (component == nullptr)
                {
                    error = resolver.Where(path) + "cannot add " + type + ": " + addError;
                    return false;
                }
                // The type is named in the message because an object can have several components.
                for (const auto& [key, value] : description.items())
                    if (key != "type" && key != "script" && key != "fields" && key != "enabled")
                    {
                        error = resolver.Where(path) + type + ": unknown member '" + key + "'";
                        return false;
                    }
                if (description.contains("enabled"))
                {
                    // The cast gives null for components that have no such switch, and these are
                    // refused whatever the value is. A mesh renderer is switched through its field
                    // "enabled" instead.
                    auto* behaviour = dynamic_cast<Behaviour*>(component);
                    if (!description["enabled"].is_boolean() || behaviour == nullptr)
                    {
                        error = resolver.Where(path) + type + ": \"enabled\" expects true or false on a behaviour";
                        return false;
                    }
                    behaviour->SetEnabled(description["enabled"].get<bool>());
                }
                if (description.contains("fields"))
                {
                    if (!description["fields"].is_object())
                    {
                        error = resolver.Where(path) + type + ": \"fields\" expects an object";
                        return false;
                    }
                    // Only noted here. Setting the fields now would fail for a reference to an
                    // object further down in the text.
                    pending.push_back({component, path, type, &description["fields"]});
                }
            }
        }

        // Recurses with this object as parent and its path as prefix; a failing child stops the
        // whole build, with the error already set.
        if (object.contains("children"))
        {
            if (!object["children"].is_array())
            {
                error = resolver.Where(path) + "\"children\" expects an array";
                return false;
            }
            for (const Json& child : object["children"])
                if (!make(child, gameObject, path))
                    return false;
        }
        return true;
    };
    for (const Json& object : m_Document->root["objects"])
        if (!make(object, nullptr, std::string()))
        {
            Release();
            return false;
        }

    // All objects and components exist now, so references resolve in any direction. Components are
    // handled in creation order, parents before children.
    for (const PendingFields& entry : pending)
        for (const auto& [key, value] : entry.fields->items())
        {
            std::string problem;
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(entry.component))
            {
                // A behaviour without an instance leaves field null and is reported as lacking the
                // field.
                MonoObject* instance = behaviour->GetInstance();
                MonoClassField* field =
                    instance != nullptr ? FindScriptField(mono_object_get_class(instance), key) : nullptr;
                // Holds the converted bytes until mono_field_set_value has copied them. As with
                // invoke, a reference is passed as the pointer itself and a value type as the
                // address of its data.
                ManagedValue managed;
                if (field == nullptr)
                    problem = "no field '" + key + "'";
                else if (resolver.Convert(mono_field_get_type(field), value, managed, problem))
                    mono_field_set_value(instance, field,
                                         managed.isReference ? static_cast<void*>(managed.reference)
                                                             : static_cast<void*>(managed.bytes.data()));
                else
                    problem = "the field '" + key + "' " + problem;
            }
            else
            {
                const NativeSetter& setter = NativeSetters().at(entry.type);
                // Tells a type that takes no fields from one whose setter refused the key or
                // value. For an unknown key the message reads "no field 'size' (Camera has no
                // field the descriptions set)", for a bad value "the field 'depth' expects a
                // number".
                if (!setter)
                    problem = "no field '" + key + "'";
                else if (!setter(*entry.component, key, value, resolver, problem))
                    problem = (problem.find("has no field") != std::string::npos ? "no field '" + key + "' (" + problem + ")"
                                                                                 : "the field '" + key + "' " + problem);
            }
            // The full message reads, for example, "menu.json: Root/Title: TextMesh: the field
            // 'fontSize' expects an int". The objects are released after it is built.
            if (!problem.empty())
            {
                error = resolver.Where(entry.path) + entry.type + ": " + problem;
                Release();
                return false;
            }
        }

    // Runs last, so objects are still active while components are added and fields set. Only false
    // has an effect; an explicit true changes nothing.
    for (const auto& [gameObject, active] : activity)
        if (!active)
            gameObject->SetActiveFlag(false);
    return true;
}

// Lists each game object directly followed by its components, parents before their children, in
// the order Build made them. The pointers remain owned by the description.
std::vector<Object*> SceneDescription::GetObjects() const
{
    std::vector<Object*> objects;
    for (Tovak::GameObject* gameObject : m_GameObjects)
    {
        objects.push_back(gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            objects.push_back(gameObject->GetComponentPtrAtIndex(i));
    }
    return objects;
}

// The path runs from a root with '/' between names, such as "Root/Title"; null when there is no
// such object.
Tovak::GameObject* SceneDescription::Find(const std::string& path) const
{
    auto found = m_ByPath.find(path);
    return found != m_ByPath.end() ? found->second : nullptr;
}

// Searches the path map from the start for each call, so its cost grows with the number of
// objects. An object that is not part of this description gives an empty string.
std::string SceneDescription::PathOf(const Tovak::GameObject* gameObject) const
{
    for (const auto& [path, made] : m_ByPath)
        if (made == gameObject)
            return path;
    return std::string();
}
