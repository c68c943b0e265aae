/*
 * Carries script RPC calls between managed code and a bit stream. On sending, PackRPCToScripts
 * walks the game object's scripts, and PackRPCParameters checks the managed arguments against the
 * method's declaration and writes them. On receipt, InvokeRPCOnScripts walks the scripts the same
 * way, and UnpackAndInvokeRPC rebuilds the arguments from the declared types and invokes the
 * method. No type information travels with the arguments, so both directions must handle the same
 * types in the same order with matching StatePacker calls. GetMonoNetworkViewScripting exposes
 * these paths, plus state serialization, as a table of function pointers.
 */
#include "Runtime/Network/PackMonoRPC.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// ReadRPCString decodes into a buffer of kDefaultLimit bytes, and the terminating zero takes one
// of them, so the longest text is one byte shorter.
constexpr unsigned kMaxRPCStringBytes = StringCompressor::kDefaultLimit - 1;
// The argument pointers live on the stack, where the collector sees the strings and arrays.
constexpr int kMaxRPCParameters = 32;
constexpr size_t kArenaBlockBytes = 1024;

// Null when there is no scripting manager; callers have to test for that before they compare
// classes.
const CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// While an arriving call is handled, its sender's rate limit holds these lines too.
void ViewError(NetworkView& view, const std::string& message)
{
    // Without a manager there is no limit to ask, so the line is logged.
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && !manager->AllowLineAboutSender())
        return;
    ErrorStringObject(message.c_str(), view.GetInstanceID());
}

std::string TypeName(MonoType* type)
{
    // Mono allocates the name for the caller, so it is copied into the string before mono_free
    // releases it.
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    mono_free(name);
    return text;
}

// Lists the declared parameter types in order, without the implicit this. The iterator starts as
// null and Mono advances it until no type is left, so a method without parameters yields an empty
// vector.
std::vector<MonoType*> Parameters(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        types.push_back(type);
    return types;
}

// The supported value types by class; other value types are refused.
enum class ValueKind
{
    None,
    Player,
    ViewID,
    Vector3,
    Quaternion,
    MessageInfo,
};

// Matches by class pointer, so a struct that merely shares its name or layout with a supported one
// gets None. None is also the answer when the common classes are unavailable, which makes both
// sending and receiving refuse the value.
ValueKind KindOfValueClass(MonoClass* klass)
{
    const CommonScriptingClasses* common = Common();
    if (common == nullptr || klass == nullptr)
        return ValueKind::None;
    if (klass == common->networkPlayer)
        return ValueKind::Player;
    if (klass == common->networkViewID)
        return ValueKind::ViewID;
    if (klass == common->vector3)
        return ValueKind::Vector3;
    if (klass == common->quaternion)
        return ValueKind::Quaternion;
    if (klass == common->networkMessageInfo)
        return ValueKind::MessageInfo;
    return ValueKind::None;
}

// The array code is tested first, because an element class is meaningful only for an array. Arrays
// of other element types are refused by both the packing and the unpacking side.
bool IsByteArray(MonoType* type)
{
    return mono_type_get_type(type) == MONO_TYPE_SZARRAY &&
           mono_class_get_element_class(mono_class_from_mono_type(type)) == mono_get_byte_class();
}

// Steps through the text one sequence at a time: the lead byte fixes how many continuation bytes
// follow, and each of those must have 10 as its top two bits. An empty text passes.
bool ValidUTF8(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        // The leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4
        // lie beyond the Unicode range, hence the bounds next to the bit masks.
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // The last byte of the sequence sits at i + extra and must lie inside the text. For an 'a'
        // followed by 0xE2 0x82, length is 3, i is 1 and extra is 2, so 3 >= 3 rejects the cut-off
        // character.
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// Value-type arguments of one invocation, in 1024-byte blocks (larger when one value needs more).
class RPCArgumentArena
{
public:
    // Returns zeroed memory that stays in place until the arena is destroyed: adding a block does
    // not move the older ones, so pointers already stored in the argument array remain valid. No
    // destructors run for objects built here, so they must not depend on one.
    void* Allocate(size_t size)
    {
        // Rounding up to a multiple of 16 keeps the offsets within a block aligned: 4 bytes take
        // 16, and 17 take 32.
        size = (size + 15) & ~size_t(15);
        // Only the newest block is filled; what is left of an older one stays unused. A request
        // for 1500 bytes rounds to 1504, exceeds 1024 and gets a block of exactly 1504. The empty
        // test keeps back() valid even for a size of zero.
        if (m_Blocks.empty() || m_Used + size > m_BlockSize)
        {
            m_BlockSize = std::max(kArenaBlockBytes, size);
            m_Blocks.push_back(std::make_unique<uint8_t[]>(m_BlockSize));
            m_Used = 0;
        }
        void* at = m_Blocks.back().get() + m_Used;
        m_Used += size;
        std::memset(at, 0, size);
        return at;
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Blocks;
    size_t m_BlockSize = 0;
    size_t m_Used = 0;
};

// Runs the script's serialization method with a managed stream object bound to the packer. False
// means the method was not run, for instance because the script is disabled or has no instance; a
// method that throws is logged and still counts as run. The cast is unchecked, so the component
// must be a MonoBehaviour.
bool SerializeScriptState(Tovak::Component& component, StatePacker& packer, const NetworkMessageInfo& info)
{
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    const CommonScriptingClasses* common = Common();
    MonoMethod* method = script.GetMethod(kScriptOnSerializeNetworkView);
    if (common == nullptr || common->bitStream == nullptr || method == nullptr || !script.IsActive() ||
        !script.GetEnabled() || !script.HasInstance())
        return false;
    MonoObject* stream = mono_object_new(mono_domain_get(), common->bitStream);
    MonoClassField* pointer = stream != nullptr ? FindFirstInstanceFieldOfClass(stream, "BitStream") : nullptr;
    if (pointer == nullptr)
        return false;
    // mono_field_set_value takes the address of the value to store, so a local pointer is needed
    // both for binding here and for clearing the field after the call.
    StatePacker* bound = &packer;
    mono_field_set_value(stream, pointer, &bound);
    NetworkMessageInfo message = info;
    // mono_runtime_invoke expects the object pointer itself for a reference type but a pointer to
    // the raw data for a value type, which is why only the message is passed by address.
    void* arguments[2] = {stream, &message};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, script.GetInstance(), arguments, &exception);
    // Unbound whatever happened: a stream kept by the script raises when used later.
    bound = nullptr;
    mono_field_set_value(stream, pointer, &bound);
    if (exception != nullptr)
        LogScriptingException(exception, script.GetInstanceID(), std::string());
    return true;
}

// The pointer is reinterpreted without a check, so it must refer to a managed array of arguments.
// A view without a game object fails with no log line from here.
bool PackArgumentsOfView(NetworkView& view, const std::string& name, BitStream& stream, ScriptingObjectPtr arguments)
{
    Tovak::GameObject* gameObject = view.GetGameObject();
    return gameObject != nullptr &&
           PackRPCToScripts(*gameObject, name, stream, reinterpret_cast<MonoArray*>(arguments), view);
}

// A view without a game object drops the call silently, as there is no result to report it
// through.
void InvokeOnView(NetworkView& view, const std::string& name, BitStream& stream, const SystemAddress& sender,
                  const NetworkViewID& viewID, uint64_t remoteTime)
{
    if (Tovak::GameObject* gameObject = view.GetGameObject())
        InvokeRPCOnScripts(*gameObject, name, stream, sender, viewID, remoteTime, view);
}
} // namespace

// Sets method only together with a result of 1 and leaves it null otherwise. In the walk over the
// scripts, 0 moves on to the next script while -1 ends the walk, so errors are kept apart from a
// method that is merely absent.
int FindRPCMethod(Tovak::Component& component, const std::string& name, MonoMethod*& method, NetworkView& view)
{
    method = nullptr;
    if (!component.IsDerivedFrom(MonoBehaviour::GetClassIDStatic()))
    {
        ViewError(view, "RPC call failed because the observed object is not a script.");
        return -1;
    }
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    MonoMethod* found = script.FindMethod(name.c_str());
    if (found != nullptr)
    {
        const CommonScriptingClasses* common = Common();
        if (common != nullptr && common->rpc != nullptr && MethodHasAttribute(found, common->rpc))
        {
            method = found;
            return 1;
        }
        ViewError(view, FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                     "attribute. You need to add the RPC attribute in front of the function declaration",
                                     name.c_str(), script.GetClass() ? mono_class_get_name(script.GetClass()) : ""));
        return -1;
    }
    // With an instance the script is loaded, so a missing method just means the call may be meant
    // for another script. Without one, the lookup proves nothing, and that is treated as an error
    // rather than a skip.
    if (script.HasInstance())
        return 0;
    ViewError(view, FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                 name.c_str()));
    return -1;
}

// A null string is written like an empty one, so the receiver cannot tell them apart. Text above
// the limit is reported and still passed to the encoder together with the limit. The encoder gets
// no length, so the text ends at its first zero byte.
void WriteRPCString(BitStream& stream, MonoString* text)
{
    const std::string utf8 = text != nullptr ? ScriptingStringToUTF8(text) : std::string();
    if (utf8.size() > kMaxRPCStringBytes)
        ErrorString("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    StringCompressor::EncodeString(utf8.c_str(), StringCompressor::kDefaultLimit, stream);
}

MonoString* ReadRPCString(BitStream& stream)
{
    char buffer[StringCompressor::kDefaultLimit];
    if (!StringCompressor::DecodeString(buffer, sizeof(buffer), stream))
        return nullptr;
    // The length comes from the terminating zero, and the bytes are validated before they are
    // turned into a managed string.
    const size_t length = std::strlen(buffer);
    return ValidUTF8(buffer, length) ? CreateScriptingStringFromBytes(buffer, length)
                                     : mono_string_new(mono_domain_get(), "");
}

// Checks the arguments one by one and, when write is set, writes each as soon as it has passed. A
// false result can therefore leave earlier arguments in the stream, and the caller must not treat
// its content as a complete call. With write off, the type checks are the same but nothing is
// packed.
bool PackRPCParameters(MonoBehaviour& /*script*/, MonoMethod* method, BitStream& stream, MonoArray* arguments,
                       NetworkView& view, bool write)
{
    const std::vector<MonoType*> declared = Parameters(method);
    const int declaredCount = static_cast<int>(declared.size());
    const int supplied = static_cast<int>(GetScriptingArrayLengthOrZero(arguments));
    const char* methodName = mono_method_get_name(method);
    // One argument fewer than declared is let through here, since a trailing NetworkMessageInfo is
    // filled in by the receiver. For a method declared with a string and a NetworkMessageInfo, one
    // supplied argument passes this test and the loop settles the matter at i = 1.
    if (supplied != declaredCount && supplied != declaredCount - 1)
    {
        ViewError(view, FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match "
                                     "the rpc declaration. Expected %d but got %d parameters.",
                                     methodName, declaredCount, supplied));
        return false;
    }
    StatePacker packer(stream, false);
    for (int i = 0; i < declaredCount; ++i)
    {
        MonoType* type = declared[static_cast<size_t>(i)];
        const int code = mono_type_get_type(type);
        // Reached only when one argument is missing, so this is the last declared parameter and
        // everything before it has already passed. Any type but NetworkMessageInfo makes the call
        // fail.
        if (i == supplied)
        {
            if (code == MONO_TYPE_VALUETYPE &&
                KindOfValueClass(mono_class_from_mono_type(type)) == ValueKind::MessageInfo)
                return true;
            ViewError(view, FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                                         "match the RPC declaration. Expected %d but got %d parameters.",
                                         methodName, declaredCount, supplied));
            return false;
        }
        MonoObject* argument = mono_array_get(arguments, MonoObject*, i);
        if (argument == nullptr)
        {
            ViewError(view, FormatString("Sending RPC failed because '%s' parameter %d was null", methodName, i));
            return false;
        }
        MonoClass* actualClass = mono_object_get_class(argument);
        MonoType* actual = mono_class_get_type(actualClass);
        const int actualCode = mono_type_get_type(actual);
        // Equal type codes say only that both are arrays or both are value types. Comparing the
        // classes as well tells an int array from a byte array, or one struct from another.
        const bool sameArrayKind = code == MONO_TYPE_SZARRAY && actualCode == MONO_TYPE_SZARRAY &&
                                   mono_class_from_mono_type(type) == actualClass;
        if (code != actualCode || (code == MONO_TYPE_VALUETYPE && mono_class_from_mono_type(type) != actualClass) ||
            (code == MONO_TYPE_SZARRAY && !sameArrayKind))
        {
            ViewError(view, FormatString("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                                         "Expected '%s' but got '%s'",
                                         methodName, i, TypeName(type).c_str(), TypeName(actual).c_str()));
            return false;
        }
        const ValueKind kind = code == MONO_TYPE_VALUETYPE ? KindOfValueClass(actualClass) : ValueKind::None;
        // A NetworkMessageInfo supplied explicitly is refused: the receiver builds it itself and
        // reads nothing for it from the stream.
        const bool supported = code == MONO_TYPE_BOOLEAN || code == MONO_TYPE_I4 || code == MONO_TYPE_R4 ||
                               code == MONO_TYPE_STRING || IsByteArray(type) ||
                               (code == MONO_TYPE_VALUETYPE && kind != ValueKind::None && kind != ValueKind::MessageInfo);
        if (!supported)
        {
            ViewError(view, FormatString("Sending RPC failed because '%s' parameter %d (%s) is not supported.",
                                         methodName, i, TypeName(type).c_str()));
            return false;
        }
        if (!write)
            continue;
        // Strings and arrays are references and not boxed, so unboxing is limited to value types,
        // where it yields the address of the raw data.
        void* value = code == MONO_TYPE_STRING || code == MONO_TYPE_SZARRAY ? nullptr : mono_object_unbox(argument);
        switch (code)
        {
            case MONO_TYPE_BOOLEAN:
            {
                bool bit = *static_cast<MonoBoolean*>(value) != 0;
                packer.PackBool(bit);
                break;
            }
            case MONO_TYPE_I4:
            {
                uint32_t bits;
                std::memcpy(&bits, value, 4);
                packer.PackInt(bits);
                break;
            }
            case MONO_TYPE_R4:
            {
                float number;
                std::memcpy(&number, value, 4);
                packer.PackFloat(number, 0.0f);
                break;
            }
            case MONO_TYPE_STRING:
                WriteRPCString(stream, reinterpret_cast<MonoString*>(argument));
                break;
            case MONO_TYPE_SZARRAY:
            {
                MonoArray* bytes = reinterpret_cast<MonoArray*>(argument);
                int count = static_cast<int>(GetScriptingArrayLength(bytes));
                // The count goes first so that the reader can size its array before it reads the
                // bytes. An empty array is written with a count of 0.
                uint32_t countBits = static_cast<uint32_t>(count);
                packer.PackInt(countBits);
                packer.PackBytes(GetScriptingArrayStart<uint8_t>(bytes), count);
                break;
            }
            default:
                switch (kind)
                {
                    case ValueKind::Player:
                    {
                        uint32_t index;
                        std::memcpy(&index, value, 4);
                        packer.PackInt(index);
                        break;
                    }
                    case ValueKind::ViewID:
                    {
                        NetworkViewID viewID;
                        // The raw copies of view IDs, vectors and quaternions rely on the managed
                        // structs having the same layout as the native types; changing one side
                        // means changing the other.
                        std::memcpy(&viewID, value, sizeof(viewID));
                        packer.PackViewID(viewID);
                        break;
                    }
                    case ValueKind::Vector3:
                    {
                        Vector3f vector;
                        std::memcpy(&vector, value, sizeof(vector));
                        packer.PackVector3(vector, 0.0f);
                        break;
                    }
                    case ValueKind::Quaternion:
                    {
                        Quaternionf rotation;
                        std::memcpy(&rotation, value, sizeof(rotation));
                        packer.PackQuaternion(rotation, 0.0f);
                        break;
                    }
                    default:
                        break;
                }
        }
        // Tested after each argument, so packing stops at the first one the packer could not
        // write.
        if (packer.HasWriteError())
        {
            ViewError(view, FormatString("Sending RPC '%s' failed because view ID %s cannot be sent", methodName,
                                         packer.GetUnwritableViewID().ToString().c_str()));
            return false;
        }
    }
    return true;
}

namespace
{
// Visits the scripts of the game object that have the method, in component order, until visit
// answers true. -1 after an error of FindRPCMethod, else whether any script had the method.
template <class Visit>
int WalkRPCScripts(Tovak::GameObject& gameObject, const std::string& name, NetworkView& view, Visit visit)
{
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // The class ID must match exactly. Other components are passed over here because
        // FindRPCMethod would log an error for one that is not a script.
        if (component == nullptr || component->GetClassID() != MonoBehaviour::GetClassIDStatic())
            continue;
        MonoMethod* method = nullptr;
        const int result = FindRPCMethod(*component, name, method, view);
        if (result == 0)
            continue;
        // An error ends the walk and replaces the result even when earlier scripts have already
        // been visited.
        if (result < 0)
            return -1;
        // Read before found is set, so it is true for a single visit. Scripts without the method
        // do not use it up: if the second script is the first to have the method, that one gets
        // it.
        const bool first = !found;
        found = true;
        if (visit(static_cast<MonoBehaviour&>(*component), method, first))
            break;
    }
    return found ? 1 : 0;
}
} // namespace

bool PackRPCToScripts(Tovak::GameObject& gameObject, const std::string& name, BitStream& stream, MonoArray* arguments,
                      NetworkView& view)
{
    bool packed = true;
    // Written for the first script only; the others are checked against the same arguments.
    const int result = WalkRPCScripts(gameObject, name, view, [&](MonoBehaviour& script, MonoMethod* method, bool first) {
        packed = PackRPCParameters(script, method, stream, arguments, view, first);
        // True stops the walk, so it ends at the first script whose declaration does not accept
        // the arguments.
        return !packed;
    });
    if (result == 0)
        ViewError(view, FormatString("RPC call failed because the function '%s' does not exist in the any script "
                                     "attached to'%s'",
                                     name.c_str(), gameObject.GetName()));
    // Both conditions are needed. packed starts as true and proves nothing when no script was
    // visited, while a result of 1 says only that a script had the method, not that the arguments
    // passed.
    return result == 1 && packed;
}

// Reads one value per declared parameter and invokes the method once all of them are in place.
// True means the method ran without an exception. False can also follow a method that ran in part
// and then threw, so it does not prove that the script was left unchanged.
bool UnpackAndInvokeRPC(MonoBehaviour& script, MonoMethod* method, BitStream& stream, const SystemAddress& sender,
                        const NetworkViewID& viewID, uint64_t remoteTime, NetworkView& view)
{
    const std::vector<MonoType*> declared = Parameters(method);
    RPCArgumentArena arena;
    void* arguments[kMaxRPCParameters] = {};
    // A method with more than 32 parameters fails here before anything is read, since the argument
    // array has no room for them.
    bool matching = declared.size() <= static_cast<size_t>(kMaxRPCParameters);
    // In reading mode the Pack calls fill the variable handed to them, so the variables below are
    // given a value first. A failed read does not by itself leave the loop; the packer's state is
    // tested before an array is created and again after the loop.
    StatePacker packer(stream, true);
    for (size_t i = 0; matching && i < declared.size(); ++i)
    {
        MonoType* type = declared[i];
        const int code = mono_type_get_type(type);
        switch (code)
        {
            case MONO_TYPE_BOOLEAN:
            {
                bool bit = false;
                packer.PackBool(bit);
                MonoBoolean* value = static_cast<MonoBoolean*>(arena.Allocate(sizeof(MonoBoolean)));
                *value = bit ? 1 : 0;
                arguments[i] = value;
                break;
            }
            case MONO_TYPE_I4:
            {
                uint32_t bits = 0;
                packer.PackInt(bits);
                int32_t* value = static_cast<int32_t*>(arena.Allocate(4));
                std::memcpy(value, &bits, 4);
                arguments[i] = value;
                break;
            }
            case MONO_TYPE_R4:
            {
                float* value = static_cast<float*>(arena.Allocate(4));
                packer.PackFloat(*value, 0.0f);
                arguments[i] = value;
                break;
            }
            case MONO_TYPE_STRING:
                // A text that cannot be decoded arrives as null without failing the call.
                arguments[i] = ReadRPCString(stream);
                break;
            case MONO_TYPE_SZARRAY:
            {
                // The break leaves only the switch; it is the cleared matching flag that ends the
                // loop.
                if (!IsByteArray(type))
                {
                    matching = false;
                    break;
                }
                uint32_t countBits = 0;
                packer.PackInt(countBits);
                const int32_t count = static_cast<int32_t>(countBits);
                // The count comes from the packet: it must fit the bytes that are left.
                if (!packer.IsOk() || count < 0 || static_cast<uint32_t>(count) > stream.GetNumberOfUnreadBits() / 8)
                {
                    matching = false;
                    break;
                }
                // Created only after the count has been checked, so a packet cannot ask for more
                // memory than it has data: with 100 bits unread, 100 / 8 allows at most 12
                // elements.
                MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), static_cast<uintptr_t>(count));
                int length = count;
                packer.PackBytes(GetScriptingArrayStart<uint8_t>(bytes), length);
                arguments[i] = bytes;
                break;
            }
            case MONO_TYPE_VALUETYPE:
            {
                switch (KindOfValueClass(mono_class_from_mono_type(type)))
                {
                    case ValueKind::Player:
                    {
                        uint32_t bits = 0;
                        packer.PackInt(bits);
                        int32_t* value = static_cast<int32_t*>(arena.Allocate(4));
                        std::memcpy(value, &bits, 4);
                        arguments[i] = value;
                        break;
                    }
                    case ValueKind::ViewID:
                    {
                        // Constructed in place in the arena, because Mono is given a pointer to
                        // the raw value, which has to outlive this case and last until the
                        // invocation.
                        NetworkViewID* value = new (arena.Allocate(sizeof(NetworkViewID))) NetworkViewID();
                        packer.PackViewID(*value);
                        arguments[i] = value;
                        break;
                    }
                    case ValueKind::Vector3:
                    {
                        Vector3f* value = new (arena.Allocate(sizeof(Vector3f))) Vector3f(0, 0, 0);
                        packer.PackVector3(*value, 0.0f);
                        arguments[i] = value;
                        break;
                    }
                    case ValueKind::Quaternion:
                    {
                        Quaternionf* value = new (arena.Allocate(sizeof(Quaternionf))) Quaternionf(0, 0, 0, 1);
                        packer.PackQuaternion(*value, 0.0f);
                        arguments[i] = value;
                        break;
                    }
                    case ValueKind::MessageInfo:
                    {
                        // Nothing is read from the stream for this parameter; it is put together
                        // from the details of the call. The time is divided by 1000, so a
                        // remoteTime of 2500 gives a timestamp of 2.5. The sender is -1 when there
                        // is no manager to look up the address.
                        NetworkMessageInfo* info = new (arena.Allocate(sizeof(NetworkMessageInfo))) NetworkMessageInfo();
                        info->timestamp = static_cast<double>(remoteTime) / 1000.0;
                        NetworkManager* manager = GetNetworkManagerPtr();
                        info->sender = manager != nullptr ? manager->GetPlayerIDForAddress(sender) : -1;
                        info->viewID = viewID;
                        arguments[i] = info;
                        break;
                    }
                    default:
                        matching = false;
                        break;
                }
                break;
            }
            default:
                matching = false;
                break;
        }
    }
    // The method has not been invoked yet, so a refusal here does not touch the script. Bits may
    // already have been consumed, though, and the caller has to rewind before another attempt.
    if (!matching || !packer.IsOk())
    {
        ViewError(view, FormatString("Failed to invoke arriving RPC method because the parameters didn't match the "
                                     "function declaration. '%s' of '%s'.",
                                     mono_method_get_name(method),
                                     script.GetClass() ? mono_class_get_name(script.GetClass()) : ""));
        return false;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, script.GetInstance(), arguments, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID(), std::string());
        return false;
    }
    // A void method gives a null result. Any other result is offered to the script, which may run
    // it as a coroutine.
    if (result != nullptr)
        script.StartCoroutineIfEnumerator(method, result);
    return true;
}

void InvokeRPCOnScripts(Tovak::GameObject& gameObject, const std::string& name, BitStream& stream,
                        const SystemAddress& sender, const NetworkViewID& viewID, uint64_t remoteTime,
                        NetworkView& view)
{
    // Each attempt consumes bits, even a failed one. Without going back to this offset, a second
    // script would start reading in the middle of the arguments.
    const uint32_t start = stream.GetReadOffset();
    // The first script whose call succeeds ends the walk; after a failed one the next tries.
    const int result = WalkRPCScripts(gameObject, name, view, [&](MonoBehaviour& script, MonoMethod* method, bool) {
        stream.SetReadOffset(start);
        return UnpackAndInvokeRPC(script, method, stream, sender, viewID, remoteTime, view);
    });
    if (result == 0)
        ViewError(view, FormatString("RPC call failed because the function '%s' does not exist in any script "
                                     "attached to'%s'",
                                     name.c_str(), gameObject.GetName()));
}

// The table is filled once, on the first call, and later calls return the same object, so callers
// may keep the reference.
const NetworkViewScripting& GetMonoNetworkViewScripting()
{
    static const NetworkViewScripting scripting = [] {
        NetworkViewScripting s;
        s.serializeState = &SerializeScriptState;
        s.packArguments = &PackArgumentsOfView;
        s.invoke = &InvokeOnView;
        return s;
    }();
    return scripting;
}
