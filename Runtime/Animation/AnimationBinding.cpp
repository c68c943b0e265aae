/*
 * Resolves a clip's curves to places in the scene and writes sampled values there. BindCurveDirect
 * goes from a root transform to the component a binding names, and BindProperty turns the
 * attribute into a memory address or, for materials, a packed property id plus a material index.
 * WriteBoundValue stores floats, bools and material values through that result, while
 * SampleAnimationClip writes vectors and quaternions itself and binds afresh on each call. Type
 * trees of non-script classes are shared through one cache. The hash and table setup serve lookups
 * keyed by CurveBinding.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kTransformClassID = 4;
constexpr int kMaterialClassID = 21;
constexpr int kRendererClassID = 25;
constexpr int kMonoBehaviourClassID = 114;
constexpr int kMetaFlagByteAsBool = 0x100;

// BindByTypeTree treats kUnbound as failure, so a field of another type, such as an int, cannot be
// animated.
uint32_t BoundPropertyTypeFromTypeTree(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool")
        return kBindBool;
    if (node.m_Type == "UInt8" && (node.m_MetaFlag & kMetaFlagByteAsBool) != 0)
        return kBindBool;
    return kUnbound;
}

// "[index].name.suffix" on a renderer's materials.
bool BindMaterialProperty(const char* attribute, void*& value, uint64_t& type)
{
    // Without an index prefix the first material is used. For "[2]._Color.g", atoi stops at the
    // bracket and gives 2, the text after the first dot becomes "_Color.g", and the next dot
    // splits that into the name _Color and the suffix g.
    int materialIndex = 0;
    if (attribute[0] == '[')
    {
        materialIndex = std::atoi(attribute + 1);
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        attribute = dot + 1;
    }
    const char* dot = std::strchr(attribute, '.');
    const std::string name = dot != nullptr ? std::string(attribute, dot) : std::string(attribute);
    int kind = kBindMaterialFloat;
    int component = 0;
    if (dot != nullptr)
    {
        const char* suffix = dot + 1;
        const size_t length = std::strlen(suffix);
        const char last = attribute[std::strlen(attribute) - 1];
        // The order of the tests matters: a lone r is red, while a longer suffix starting with r
        // is texture rotation. Scale and offset share one set of components, with scale in 0 and 1
        // and offset in 2 and 3; "offset.x" starts with o and ends with x, which gives 2.
        const char first = suffix[0];
        if (first == 'x' || (first == 'r' && length == 1))
            kind = kBindMaterialColor, component = 0;
        else if (first == 'g' || first == 'y')
            kind = kBindMaterialColor, component = 1;
        else if (first == 'b' || first == 'z')
            kind = kBindMaterialColor, component = 2;
        else if (first == 'a' || first == 'w')
            kind = kBindMaterialColor, component = 3;
        else if (first == 'r')
            kind = kBindMaterialTextureRotation, component = 0;
        else if (first == 's')
            kind = kBindMaterialScaleOffset, component = last == 'x' ? 0 : 1;
        else if (first == 'o')
            kind = kBindMaterialScaleOffset, component = last == 'x' ? 2 : 3;
        else
            return false;
    }
    FastPropertyName property;
    property.Init(name.c_str());
    // Packs what a later write needs into one number: the property id in the upper 32 bits, the
    // component from bit 4 and the kind in the low four bits, so kinds must stay below 16.
    // Component 2 adds 0x20.
    type = (static_cast<uint64_t>(static_cast<uint32_t>(property.index)) << 32) |
           (static_cast<uint64_t>(component) << 4) | static_cast<uint64_t>(kind);
    // For materials value carries the index itself, not an address, and must not be dereferenced.
    value = reinterpret_cast<void*>(static_cast<intptr_t>(materialIndex));
    return true;
}

bool BindByTypeTree(BindingTypeTreeCache& cache, int classID, Object& target, const char* attribute, void*& value,
                    uint64_t& type)
{
    if (classID == kMonoBehaviourClassID)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&target);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            return false;
        // A script's fields depend on the script: its tree is built for this object alone.
        TypeTree tree;
        GenerateTypeTree(target, tree);
        const TypeTree* node = TypeTree::FindChildByPath(tree, attribute);
        if (node == nullptr)
            return false;
        type = BoundPropertyTypeFromTypeTree(*node);
        if (type == kUnbound)
            return false;
        // A direct pointer leads into the managed instance, not the native object. It does not
        // point into the local tree, so it can outlive it.
        if (node->m_DirectPtr != nullptr)
        {
            MonoObject* instance = behaviour->GetInstance();
            const char* begin = reinterpret_cast<const char*>(instance);
            const char* address = static_cast<const char*>(node->m_DirectPtr);
            const int32_t size = mono_class_instance_size(mono_object_get_class(instance));
            const int width = type == kBindFloat ? 4 : 1;
            // The whole value must lie inside the instance, which rejects fields stored in some
            // other object. With a size of 40, a float at offset 36 passes, since 36 + 4 is 40,
            // but one at 37 does not.
            if (address < begin || address + width > begin + size)
                return false;
            value = node->m_DirectPtr;
            return true;
        }
        if (node->m_ByteOffset < 0)
            return false;
        value = reinterpret_cast<char*>(&target) + node->m_ByteOffset;
        return true;
    }
    // The tree is cached per class, so offsets found with one object are reused for others of that
    // class. A negative offset means there is no address to bind.
    const TypeTree* node = TypeTree::FindChildByPath(cache.Get(classID, target), attribute);
    if (node == nullptr || node->m_ByteOffset < 0)
        return false;
    type = BoundPropertyTypeFromTypeTree(*node);
    if (type == kUnbound)
        return false;
    value = reinterpret_cast<char*>(&target) + node->m_ByteOffset;
    return true;
}

void SampleClipOnGameObject(Tovak::GameObject& gameObject, Object& clip, float time)
{
    if (AnimationClip* animationClip = dynamic_cast<AnimationClip*>(&clip))
        SampleAnimationClip(gameObject, *animationClip, time, animationClip->GetWrapMode());
}
} // namespace

// Shifts in four bits per character and folds the top four bits back in, so the result fits in 28
// bits. "ab" gives 0x61, then 0x610 + 0x62 = 0x672; an empty string gives 0.
uint32_t ComputeStringHash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
    {
        h = (h << 4) + *c;
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

uint32_t ComputeBindingHash(const char* path, const char* attribute, int classID)
{
    const uint32_t hash = ComputeStringHash(path) ^ ComputeStringHash(attribute) ^ static_cast<uint32_t>(classID);
    // 0 and 1 are the hashes of the table's empty and deleted marker keys, so a real binding is
    // moved up to 2. The script is left out of the hash and is told apart in operator==.
    return hash <= 1 ? 2 : hash;
}

bool CurveBinding::operator==(const CurveBinding& other) const
{
    return hash == other.hash && classID == other.classID && std::strcmp(path, other.path) == 0 &&
           std::strcmp(attribute, other.attribute) == 0 && script == other.script;
}

void InitAnimationBindingTable(AnimationBindingTable& table)
{
    CurveBinding empty;
    empty.classID = -1;
    empty.hash = 0;
    table.set_empty_key(empty);
    CurveBinding deleted = empty;
    deleted.hash = 1;
    table.set_deleted_key(deleted);
    table.resize(1024);
}

Tovak::Material* BoundMaterial::GetMaterial() const
{
    // The index comes from text in the clip and may not fit this renderer; an out-of-range one
    // yields null, which makes WriteBoundValue skip the write.
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
        return nullptr;
    return renderer->GetMaterialInstance(index, true);
}

const TypeTree& BindingTypeTreeCache::Get(int classID, Object& object)
{
    // A new class gets a null entry here, filled just below; later calls ignore the object. The
    // tree lives on the heap, so a returned reference stays valid when entries are added.
    std::unique_ptr<TypeTree>& tree = m_Trees[classID];
    if (tree == nullptr)
    {
        tree = std::make_unique<TypeTree>();
        GenerateTypeTree(object, *tree);
    }
    return *tree;
}

BindingTypeTreeCache& GetBindingTypeTreeCache()
{
    static BindingTypeTreeCache cache;
    return cache;
}

Tovak::Component* FindComponentOfClassAndScript(Tovak::GameObject& gameObject, int classID, MonoScript* script)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class is checked from the stored id before the component pointer is fetched, then
        // again on the component itself. With a null script the first match wins.
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
            continue;
        Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(classID))
            continue;
        if (script == nullptr)
            return component;
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
        if (behaviour != nullptr && behaviour->GetScript() == script)
            return component;
    }
    return nullptr;
}

bool BindProperty(BindingTypeTreeCache& cache, int classID, Object& target, const char* attribute, void*& value,
                  uint64_t& type)
{
    // These three bind to whole vectors or quaternions with their own kinds. Other transform
    // attributes fall through to the type tree, which handles float and bool fields.
    if (classID == kTransformClassID)
    {
        Transform& transform = static_cast<Transform&>(target);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
        {
            value = &transform.GetLocalPositionForWriting();
            type = kBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0)
        {
            value = &transform.GetLocalScaleForWriting();
            type = kBindTransformScale;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0)
        {
            value = &transform.GetLocalRotationForWriting();
            type = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == kMaterialClassID)
    {
        return BindMaterialProperty(attribute, value, type);
    }
    return BindByTypeTree(cache, classID, target, attribute, value, type);
}

bool BindCurveDirect(BindingTypeTreeCache& cache, const CurveBinding& binding, Transform& root, BoundCurve& bound)
{
    bound = BoundCurve();
    Transform* transform = binding.path[0] == 0 ? &root : root.FindRelativeTransformWithPath(binding.path);
    if (transform == nullptr || transform->GetGameObject() == nullptr)
        return false;
    // Materials are not components, so the search looks for a renderer. BindProperty still gets
    // the unchanged class id, which it needs to parse the attribute as a material property.
    const int classID = binding.classID == kMaterialClassID ? kRendererClassID : binding.classID;
    Tovak::Component* component = FindComponentOfClassAndScript(*transform->GetGameObject(), classID, binding.script);
    if (component == nullptr)
        return false;
    if (!BindProperty(cache, binding.classID, *component, binding.attribute, bound.value, bound.type))
    {
        // BindProperty may have set the type before it failed, so the result is cleared again.
        bound = BoundCurve();
        return false;
    }
    bound.targetObject = component;
    return true;
}

void WriteBoundValue(const BoundCurve& bound, Tovak::Material* material, float value)
{
    switch (bound.GetKind())
    {
    case kBindFloat:
        *static_cast<float*>(bound.value) = value;
        return;
    // Interpolated curves may not land exactly on zero, so values within 0.001 of it count as
    // false: 0.0005 stores 0, while 0.5 and -1 store 1.
    case kBindBool:
        *static_cast<uint8_t*>(bound.value) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        return;
    default:
        break;
    }
    if (material == nullptr)
        return;
    FastPropertyName name;
    name.index = bound.GetMaterialPropertyID();
    switch (bound.GetKind())
    {
    case kBindMaterialFloat:
        material->SetFloat(name, value);
        break;
    case kBindMaterialColor:
        material->SetColorComponent(name, bound.GetMaterialComponent(), value);
        break;
    case kBindMaterialTextureRotation:
        material->SetTextureRotation(name, value);
        break;
    case kBindMaterialScaleOffset:
        material->SetTexEnvComponent(name, bound.GetMaterialComponent(), value);
        break;
    default:
        break;
    }
}

void SampleAnimationClip(Tovak::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    Transform* root = static_cast<Transform*>(gameObject.QueryTransform());
    if (root == nullptr)
        return;
    const std::pair<float, float> range = clip.GetRange();
    // The time is wrapped once against the range of the whole clip, so its curves stay in step
    // even when their keys end at different times.
    const float t = WrapAnimationTime(time, range.first, range.second, wrapMode);
    BindingTypeTreeCache& cache = GetBindingTypeTreeCache();

    // Builds a key for one transform channel. The hash stays unset because BindCurveDirect does
    // not read it, and the type check guards the cast of bound.value at the call sites.
    auto bindChannel = [&](const std::string& path, const char* channel, BoundCurve& bound) {
        CurveBinding binding;
        binding.path = path.c_str();
        binding.classID = kTransformClassID;
        binding.attribute = channel;
        return BindCurveDirect(cache, binding, *root, bound) && bound.type == static_cast<uint32_t>(
                   std::strcmp(channel, "m_LocalRotation") == 0 ? kBindTransformRotation
                   : std::strcmp(channel, "m_LocalPosition") == 0 ? kBindTransformPosition
                                                                   : kBindTransformScale);
    };
    BoundCurve bound;
    // Curves with fewer than two keys are skipped and leave their property as it was. Interpolated
    // quaternions can drift from unit length, so the result is normalized before it is stored.
    for (QuaternionCurve& record : clip.GetRotationCurves())
    {
        if (record.curve.GetKeyCount() < 2 || !bindChannel(record.path, "m_LocalRotation", bound))
            continue;
        *static_cast<Quaternionf*>(bound.value) = QuaternionNormalizeSafe(record.curve.EvaluateClamp(t));
        bound.targetObject->AfterLoad(0);
    }
    for (Vector3Curve& record : clip.GetPositionCurves())
    {
        if (record.curve.GetKeyCount() < 2 || !bindChannel(record.path, "m_LocalPosition", bound))
            continue;
        *static_cast<Vector3f*>(bound.value) = record.curve.EvaluateClamp(t);
        bound.targetObject->AfterLoad(0);
    }
    for (Vector3Curve& record : clip.GetScaleCurves())
    {
        if (record.curve.GetKeyCount() < 2 || !bindChannel(record.path, "m_LocalScale", bound))
            continue;
        *static_cast<Vector3f*>(bound.value) = record.curve.EvaluateClamp(t);
        // The scale was written straight into memory, so the transform's derived type is refreshed
        // here, before AfterLoad runs.
        static_cast<Transform*>(bound.targetObject)->UpdateLocalTransformType();
        bound.targetObject->AfterLoad(0);
    }
    for (FloatCurve& record : clip.GetFloatCurves())
    {
        if (record.curve.GetKeyCount() < 2)
            continue;
        CurveBinding binding;
        binding.path = record.path.c_str();
        binding.classID = record.classID;
        binding.attribute = record.attribute.c_str();
        binding.script = record.script.Resolve();
        if (!BindCurveDirect(cache, binding, *root, bound))
            continue;
        const float value = record.curve.EvaluateClamp(t);
        if (bound.GetKind() >= kBindMaterialFloat)
        {
            // Rebuilds the renderer and index pair from the binding. The cast holds because
            // BindCurveDirect looked up a renderer for a material binding.
            BoundMaterial material;
            material.index = static_cast<int>(reinterpret_cast<intptr_t>(bound.value));
            material.renderer = static_cast<Renderer*>(static_cast<Tovak::Component*>(bound.targetObject));
            WriteBoundValue(bound, material.GetMaterial(), value);
        }
        else
        {
            WriteBoundValue(bound, nullptr, value);
            bound.targetObject->AfterLoad(0);
        }
    }
}

// Until this runs, code that samples through the hook does not reach the sampler here.
void InstallSampleAnimationHook() { SetSampleAnimationHook(&SampleClipOnGameObject); }
