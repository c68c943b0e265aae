/*
 * Connects the managed TovakEngine.CharacterController members to the native CharacterController.
 * Each bound function takes the managed object first, turns it into a native reference through
 * Receiver and forwards a single call, so nothing is cached between calls. The constant table near
 * the end pairs managed names with these functions, and GetCharacterControllerInternalCalls hands
 * that table out as a span. Vectors cross the boundary by pointer, booleans as a MonoBoolean byte,
 * and floats and ints directly.
 */
#include "Runtime/ExportGenerated/CharacterControllerBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The result is a reference, so the functions below use it with no null test of their own. The
// template type and the class constant name the same class twice and must be changed together.
CharacterController& Receiver(MonoObject* self)
{
    return PhysicsReceiver<CharacterController>(self, kScriptingCharacterController);
}

// The speed pointer is read without a test, so the managed side has to pass the address of a real
// vector. The answer is reduced to exactly 1 or 0.
MonoBoolean CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove(MonoObject* self, const Vector3f* speed)
{
    return Receiver(self).SimpleMove(*speed) ? 1 : 0;
}

// Unlike SimpleMove, whose answer is a boolean, the int that Move returns reaches managed code
// unchanged.
int CharacterController_CUSTOM_INTERNAL_CALL_Move(MonoObject* self, const Vector3f* motion)
{
    return Receiver(self).Move(*motion);
}

MonoBoolean CharacterController_CUSTOM_get_isGrounded(MonoObject* self)
{
    return Receiver(self).IsGrounded() ? 1 : 0;
}

// The vector is copied into a slot the caller owns, so a later change of velocity does not show up
// in a value already read.
void CharacterController_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetVelocity();
}

int CharacterController_CUSTOM_get_collisionFlags(MonoObject* self)
{
    return Receiver(self).GetCollisionFlags();
}

float CharacterController_CUSTOM_get_radius(MonoObject* self)
{
    return Receiver(self).GetRadius();
}

void CharacterController_CUSTOM_set_radius(MonoObject* self, float value)
{
    Receiver(self).SetRadius(value);
}

float CharacterController_CUSTOM_get_height(MonoObject* self)
{
    return Receiver(self).GetHeight();
}

void CharacterController_CUSTOM_set_height(MonoObject* self, float value)
{
    Receiver(self).SetHeight(value);
}

void CharacterController_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetCenter();
}

void CharacterController_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetCenter(*value);
}

float CharacterController_CUSTOM_get_slopeLimit(MonoObject* self)
{
    return Receiver(self).GetSlopeLimit();
}

void CharacterController_CUSTOM_set_slopeLimit(MonoObject* self, float value)
{
    Receiver(self).SetSlopeLimit(value);
}

float CharacterController_CUSTOM_get_stepOffset(MonoObject* self)
{
    return Receiver(self).GetStepOffset();
}

void CharacterController_CUSTOM_set_stepOffset(MonoObject* self, float value)
{
    Receiver(self).SetStepOffset(value);
}

MonoBoolean CharacterController_CUSTOM_get_detectCollisions(MonoObject* self)
{
    return Receiver(self).GetDetectCollisions() ? 1 : 0;
}

// Comparing with zero makes every non-zero byte true: 1 and 2 both switch detection on, 0 switches
// it off.
void CharacterController_CUSTOM_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetDetectCollisions(value != 0);
}

// Mono binds internal calls by name, so each string must match the managed class and method
// exactly, and each function's parameters must fit the managed declaration. isGrounded, velocity
// and collisionFlags have a getter row only, which makes them read-only from scripts.
const ScriptingInternalCall kCharacterControllerInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.CharacterController::INTERNAL_CALL_SimpleMove", &CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove),
    MakeScriptingInternalCall("TovakEngine.CharacterController::INTERNAL_CALL_Move", &CharacterController_CUSTOM_INTERNAL_CALL_Move),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_isGrounded", &CharacterController_CUSTOM_get_isGrounded),
    MakeScriptingInternalCall("TovakEngine.CharacterController::INTERNAL_get_velocity", &CharacterController_CUSTOM_INTERNAL_get_velocity),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_collisionFlags", &CharacterController_CUSTOM_get_collisionFlags),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_radius", &CharacterController_CUSTOM_get_radius),
    MakeScriptingInternalCall("TovakEngine.CharacterController::set_radius", &CharacterController_CUSTOM_set_radius),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_height", &CharacterController_CUSTOM_get_height),
    MakeScriptingInternalCall("TovakEngine.CharacterController::set_height", &CharacterController_CUSTOM_set_height),
    MakeScriptingInternalCall("TovakEngine.CharacterController::INTERNAL_get_center", &CharacterController_CUSTOM_INTERNAL_get_center),
    MakeScriptingInternalCall("TovakEngine.CharacterController::INTERNAL_set_center", &CharacterController_CUSTOM_INTERNAL_set_center),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_slopeLimit", &CharacterController_CUSTOM_get_slopeLimit),
    MakeScriptingInternalCall("TovakEngine.CharacterController::set_slopeLimit", &CharacterController_CUSTOM_set_slopeLimit),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_stepOffset", &CharacterController_CUSTOM_get_stepOffset),
    MakeScriptingInternalCall("TovakEngine.CharacterController::set_stepOffset", &CharacterController_CUSTOM_set_stepOffset),
    MakeScriptingInternalCall("TovakEngine.CharacterController::get_detectCollisions", &CharacterController_CUSTOM_get_detectCollisions),
    MakeScriptingInternalCall("TovakEngine.CharacterController::set_detectCollisions", &CharacterController_CUSTOM_set_detectCollisions),
};
} // namespace

// The span refers to the static table, so it stays valid while the program runs and nobody frees
// it. Its length comes from the array type, so a new row needs no change here.
std::span<const ScriptingInternalCall> GetCharacterControllerInternalCalls()
{
    return kCharacterControllerInternalCalls;
}
