/*
 * Builds a comparable string from a loaded prefab by walking it depth first. PrefabText enters
 * ObjectText, which writes the object's own line, hands its components to ComponentText and then
 * calls itself for the transform's children. Materials, clips and curve keys have helpers of their
 * own, and the float values among them pass through Number. Nothing is kept between calls, and
 * neither addresses nor instance ids are written, so texts from separate runs can be compared as
 * they are.
 */
#pragma once

// A text picture of a prefab read back from a bundle: every object with its layer, tag and local
// transform, every component with the fields the content sets (meshes and their sizes, materials
// with shader, colour and texture, clips with their curves and keys, colliders, bodies and sound
// sources), behaviours by their script's class. Numbers are rounded, so that two builds of the
// same content give the same text whatever order they made their objects in.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace ResourceDump
{
// Keeps three decimals, so 1.23456 gives 1.235. A tiny negative such as -0.0002 rounds to minus
// zero, which the comparison with zero turns into a plain 0. The %g format shows at most six
// significant digits, so 12345.678 reads 12345.7.
inline std::string Number(float value)
{
    char text[32];
    const float rounded = std::round(value * 1000.0f) / 1000.0f;
    std::snprintf(text, sizeof(text), "%g", rounded == 0.0f ? 0.0f : rounded);
    return text;
}

inline std::string Vector(const Vector3f& v)
{
    return "(" + Number(v.x) + " " + Number(v.y) + " " + Number(v.z) + ")";
}

// Takes its argument by value because it may flip the signs: w is made non-negative, and where w
// is zero x decides. (0, -0.707, 0, -0.707) is written as (0 0.707 0 0.707), so builds that store
// opposite signs give the same text.
inline std::string Rotation(Quaternionf q)
{
    // q and -q turn alike.
    if (q.w < 0.0f || (q.w == 0.0f && q.x < 0.0f))
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return "(" + Number(q.x) + " " + Number(q.y) + " " + Number(q.z) + " " + Number(q.w) + ")";
}

inline std::string Color(const ColorRGBAf& c)
{
    return "(" + Number(c.r) + " " + Number(c.g) + " " + Number(c.b) + " " + Number(c.a) + ")";
}

// A reference that is not set shows as "none" rather than dropping out of the text.
inline std::string NameOf(Object* object)
{
    if (object == nullptr)
        return "none";
    return object->GetName();
}

inline std::string MaterialText(Tovak::Material* material)
{
    if (material == nullptr)
        return "none";
    // The property names have to be initialised before the material can be asked about them.
    FastPropertyName color, texture;
    color.Init("_Color");
    texture.Init("_MainTex");
    std::string text = std::string(material->GetName()) + " shader " +
                       (material->GetShader() != nullptr ? std::string(material->GetShader()->GetName()) : "none");
    // Asked first, so a shader without the property adds nothing to the line, which reads
    // differently from a property that is there but unset.
    if (material->HasProperty(color))
        text += " colour " + Color(material->GetColor(color));
    if (material->HasProperty(texture))
    {
        Texture* picture = material->GetTexture(texture);
        text += " texture " + NameOf(picture);
        // An unset texture is written as "none" and has no size to add.
        if (picture != nullptr)
            text += " " + std::to_string(picture->GetDataWidth()) + "x" + std::to_string(picture->GetDataHeight());
    }
    return text;
}

// Writes each key as its time and value, such as " 0.5:1" for a float curve; anything else a key
// holds, such as tangents, is left out. One template serves the float, vector and quaternion
// curves.
template <class Curve>
std::string KeysText(const Curve& curve)
{
    std::string text;
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        const auto& key = curve.GetKey(k);
        text += " " + Number(key.time) + ":";
        // The branch is chosen at compile time, since the helpers not chosen would not accept the
        // key's type. A type that is neither float nor Vector3f falls through to Rotation and must
        // be usable as a quaternion.
        if constexpr (std::is_same_v<std::decay_t<decltype(key.value)>, float>)
            text += Number(key.value);
        else if constexpr (std::is_same_v<std::decay_t<decltype(key.value)>, Vector3f>)
            text += Vector(key.value);
        else
            text += Rotation(key.value);
    }
    return text;
}

// Every line it writes ends in a newline, the one for a missing clip too, and ComponentText relies
// on that. Curves come grouped by kind, and inside a group in the order the clip holds them, so a
// different curve order gives a different text.
inline std::string ClipText(AnimationClip* clip, const std::string& indent)
{
    if (clip == nullptr)
        return indent + "clip none\n";
    std::string text = indent + "clip " + std::string(clip->GetName()) + " wrap " + std::to_string(clip->GetWrapMode()) +
                       "\n";
    for (const QuaternionCurve& curve : clip->GetRotationCurves())
        text += indent + "  rotation '" + curve.path + "'" + KeysText(curve.curve) + "\n";
    for (const Vector3Curve& curve : clip->GetPositionCurves())
        text += indent + "  position '" + curve.path + "'" + KeysText(curve.curve) + "\n";
    for (const Vector3Curve& curve : clip->GetScaleCurves())
        text += indent + "  scale '" + curve.path + "'" + KeysText(curve.curve) + "\n";
    // The path alone does not say what a float curve drives, so the attribute and class id are
    // written with it.
    for (const FloatCurve& curve : clip->GetFloatCurves())
        text += indent + "  float '" + curve.path + "' " + curve.attribute + " " + std::to_string(curve.classID) +
                KeysText(curve.curve) + "\n";
    return text;
}

// Returns one or more whole lines, the last ending in a newline. A type without a branch below
// still gets its class name, so an unexpected component shows up in the text.
inline std::string ComponentText(Tovak::Component& component, const std::string& indent)
{
    std::string text = indent + "+ ";
    if (auto* behaviour = dynamic_cast<MonoBehaviour*>(&component))
    {
        MonoScript* script = behaviour->GetScript();
        // Behaviours stop here: their script's class is written, their field values are not.
        return text + "script " + (script != nullptr ? std::string(script->GetScriptClassName().c_str()) : "none") +
               "\n";
    }
    text += Object::ClassName(component);
    if (auto* filter = dynamic_cast<MeshFilter*>(&component))
    {
        Mesh* mesh = filter->GetSharedMesh();
        text += " mesh " + NameOf(mesh);
        if (mesh != nullptr)
            text += " vertices " + std::to_string(mesh->GetVertexCount()) + " bounds " +
                    Vector(mesh->GetBounds().m_Extent);
    }
    else if (auto* renderer = dynamic_cast<Renderer*>(&component))
    {
        text += renderer->GetEnabled() ? "" : " disabled";
        // Each material opens its own line with a newline in front, since the newline that ends
        // the component is added at the bottom.
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            text += "\n" + indent + "  material " + MaterialText(renderer->GetMaterial(i));
    }
    else if (auto* box = dynamic_cast<BoxCollider*>(&component))
        text += " centre " + Vector(box->GetCenter()) + " size " + Vector(box->GetSize());
    else if (auto* body = dynamic_cast<Rigidbody*>(&component))
        text += std::string(" gravity ") + (body->GetUseGravity() ? "on" : "off") + " kinematic " +
                (body->GetIsKinematic() ? "on" : "off");
    else if (auto* source = dynamic_cast<AudioSource*>(&component))
        text += std::string(" play on awake ") + (source->m_PlayOnAwake ? "on" : "off");
    else if (auto* animation = dynamic_cast<Animation*>(&component))
    {
        text += std::string(" auto ") + (animation->GetPlayAutomatically() ? "on" : "off") + " wrap " +
                std::to_string(animation->GetWrapMode()) + " default " + NameOf(animation->GetClip());
        // ClipText ends in a newline already, so the one put in front closes the heading for the
        // first clip and leaves a blank line before each later one. Without clips the heading
        // still needs its own newline, added by the return.
        for (const PPtr<AnimationClip>& clip : animation->GetClips())
            text += "\n" + ClipText(clip, indent + "  ");
        return text + (animation->GetClips().empty() ? "\n" : "");
    }
    return text + "\n";
}

inline std::string ObjectText(Tovak::GameObject& object, const std::string& path)
{
    // May be null, in which case the object's line has no placement and no children follow.
    Transform* transform = object.QueryComponent<Transform>();
    std::string text = path + " layer " + std::to_string(object.GetLayer()) + " tag " + std::to_string(object.GetTag());
    if (transform != nullptr)
        text += " at " + Vector(transform->GetLocalPosition()) + " turn " + Rotation(transform->GetLocalRotation()) +
                " scale " + Vector(transform->GetLocalScale());
    text += "\n";
    for (int i = 0; i < object.GetComponentCount(); ++i)
    {
        Tovak::Component* component = object.GetComponentPtrAtIndex(i);
        // The transform is recognised by its pointer, not its index, as its values are already on
        // the object's line. Empty slots are passed over.
        if (component != nullptr && component != transform)
            text += ComponentText(*component, "  ");
    }
    // Children extend the path with the name they were read with, so the path shows the depth and
    // the component indent can stay the same at each level.
    for (int i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        if (Tovak::GameObject* child = transform->GetChild(i)->GetGameObject())
            text += ObjectText(*child, path + "/" + std::string(child->GetName()));
    return text;
}

// The prefab's picture, its root named by the path it is stored under.
inline std::string PrefabText(Tovak::GameObject& root, const std::string& path)
{
    return ObjectText(root, path);
}
} // namespace ResourceDump
