/*
 * Gives scripts their random numbers from a single generator shared by all the calls here. Each
 * binding fetches that generator and forwards to one of its methods, so a draw of any kind
 * advances the sequence that the others continue. Asking for the call table also creates the
 * generator, which fixes its clock seed at registration.
 */
#include "Runtime/ExportGenerated/RandomBindings.h"

#include <mono/metadata/loader.h>

#include <cstdint>
#include <ctime>
#include <type_traits>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// Vectors and rotations come back by value under the platform's C convention, matching the
// managed field order.
static_assert(sizeof(Vector2f) == 8 && std::is_trivially_copyable_v<Vector2f>);
// These sizes are part of the contract with managed code. Adding a member or padding to a math
// type would shift the fields scripts read, so the build stops instead.
static_assert(sizeof(Vector3f) == 12 && std::is_trivially_copyable_v<Vector3f>);
static_assert(sizeof(Quaternionf) == 16 && std::is_trivially_copyable_v<Quaternionf>);

RandomGenerator& GetScriptingRandomGenerator()
{
    // Constructed once, on the first call. The time is cut to 32 bits, and two runs whose first
    // call falls within the same second start with the same seed.
    static RandomGenerator generator(static_cast<uint32_t>(std::time(nullptr)));
    return generator;
}

namespace
{
int Random_Get_Custom_PropSeed()
{
    return static_cast<int>(GetScriptingRandomGenerator().GetX());
}

void Random_Set_Custom_PropSeed(int seed)
{
    // The cast keeps the bit pattern, so negative seeds are valid and distinct: -1 is passed on as
    // 4294967295. The getter casts back the same way.
    GetScriptingRandomGenerator().SetSeed(static_cast<uint32_t>(seed));
}

float Random_Get_Custom_PropValue()
{
    return GetScriptingRandomGenerator().GetFloat();
}

float Random_CUSTOM_Range(float min, float max)
{
    return GetScriptingRandomGenerator().RangeFloat(min, max);
}

int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return GetScriptingRandomGenerator().RangeInt(min, max);
}

// Writes through a pointer supplied by the caller, which must not be null, so it is registered in
// the plain form.
void Random_CUSTOM_GetRandomUnitCircle(Vector2f* output)
{
    *output = GetScriptingRandomGenerator().PointInsideUnitCircle();
}

Vector3f Random_Get_Custom_PropOnUnitSphere()
{
    return GetScriptingRandomGenerator().PointOnUnitSphere();
}

Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    return GetScriptingRandomGenerator().PointInsideUnitSphere();
}

Quaternionf Random_Get_Custom_PropRotation()
{
    return GetScriptingRandomGenerator().RandomRotation();
}

// The three getters that return a struct by value are registered with MakeOutSlotInternalCall,
// which takes the function as a template argument. Scalars and the pointer-writing call use the
// plain maker. A new getter returning a vector or rotation belongs with the former.
const ScriptingInternalCall kRandomInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Random::get_seed", &Random_Get_Custom_PropSeed),
    MakeScriptingInternalCall("TovakEngine.Random::set_seed", &Random_Set_Custom_PropSeed),
    MakeScriptingInternalCall("TovakEngine.Random::get_value", &Random_Get_Custom_PropValue),
    MakeScriptingInternalCall("TovakEngine.Random::Range", &Random_CUSTOM_Range),
    MakeScriptingInternalCall("TovakEngine.Random::RandomRangeInt", &Random_CUSTOM_RandomRangeInt),
    MakeScriptingInternalCall("TovakEngine.Random::GetRandomUnitCircle", &Random_CUSTOM_GetRandomUnitCircle),
    MakeOutSlotInternalCall<&Random_Get_Custom_PropOnUnitSphere>("TovakEngine.Random::get_onUnitSphere"),
    MakeOutSlotInternalCall<&Random_Get_Custom_PropInsideUnitSphere>("TovakEngine.Random::get_insideUnitSphere"),
    MakeOutSlotInternalCall<&Random_Get_Custom_PropRotation>("TovakEngine.Random::get_rotation"),
};
} // namespace

std::span<const ScriptingInternalCall> GetRandomInternalCalls()
{
    // The scripts' sequence starts from the clock before the first script can draw.
    GetScriptingRandomGenerator();
    // Returned after the generator is touched, so merely listing the calls is enough to start the
    // sequence.
    return kRandomInternalCalls;
}

void RegisterRandomInternalCalls()
{
    for (const ScriptingInternalCall& call : GetRandomInternalCalls())
        AddScriptingInternalCall(call.name, call.function);
}
