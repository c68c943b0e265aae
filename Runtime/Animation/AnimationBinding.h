#pragma once

#include "Runtime/Serialize/TypeTree.h"

#include <sparsehash/dense_hash_set>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AnimationClip;
class MonoScript;
class Object;
class Renderer;
class Transform;
namespace Tovak
{
class Component;
class GameObject;
class Material;
} // namespace Tovak

// The ELF string hash.
uint32_t ComputeStringHash(const char* text);
// Never 0 or 1: those mark the table's empty and deleted slots.
uint32_t ComputeBindingHash(const char* path, const char* attribute, int classID);

// One animated property: where it lives under the animated root and what it is.
struct CurveBinding
{
    const char* path = "";
    int classID = 0;
    const char* attribute = "";
    MonoScript* script = nullptr;
    uint32_t hash = 0;
    int index = 0;

    bool operator==(const CurveBinding& other) const;
};

struct CurveBindingHash
{
    size_t operator()(const CurveBinding& binding) const { return binding.hash; }
};

using AnimationBindingTable = google::dense_hash_set<CurveBinding, CurveBindingHash>;
// Empty, with room for 1024 keys.
void InitAnimationBindingTable(AnimationBindingTable& table);

enum BoundCurveType
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialScaleOffset = 9,
};

struct BoundCurve
{
    // For material kinds: the position in the bound-material list (or, bound directly, the
    // material index).
    void* value = nullptr;
    // The kind (bits 0-3); for material kinds also the component (bits 4-7) and the whole 32-bit
    // property ID (bits 32-63), whose top bits are its category.
    uint64_t type = kUnbound;
    uint32_t stateMask = 0;
    Object* targetObject = nullptr;

    int GetKind() const { return static_cast<int>(type > kBindBool ? type & 0xF : type); }
    int GetMaterialComponent() const { return static_cast<int>((type >> 4) & 0xF); }
    int GetMaterialPropertyID() const { return static_cast<int>(static_cast<uint32_t>(type >> 32)); }
};

struct BoundMaterial
{
    int index = 0;
    Renderer* renderer = nullptr;

    // Null past the renderer's material count.
    Tovak::Material* GetMaterial() const;
};

// Class ID → generated type tree, shared by every binding in the process.
class BindingTypeTreeCache
{
public:
    const TypeTree& Get(int classID, Object& object);

private:
    std::map<int, std::unique_ptr<TypeTree>> m_Trees;
};
BindingTypeTreeCache& GetBindingTypeTreeCache();

// The first component of the class (or a derived one) that, when a script is given, runs it.
Tovak::Component* FindComponentOfClassAndScript(Tovak::GameObject& gameObject, int classID, MonoScript* script);

bool BindProperty(BindingTypeTreeCache& cache, int classID, Object& target, const char* attribute, void*& value,
                  uint64_t& type);
bool BindCurveDirect(BindingTypeTreeCache& cache, const CurveBinding& binding, Transform& root, BoundCurve& bound);

// Writes a blended float, bool or material value.
void WriteBoundValue(const BoundCurve& bound, Tovak::Material* material, float value);

// Poses the game object at one time of the clip, without states.
void SampleAnimationClip(Tovak::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
void InstallSampleAnimationHook();
