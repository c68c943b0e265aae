/*
 * Connects the managed input classes to the device: keys, mouse buttons, axes, touches,
 * acceleration, compass, location and gyroscope. Most functions forward to the input manager or to
 * the touch, motion and location services and convert the result to a managed layout. Codes, names
 * and indices from scripts are checked first, and bad ones raise a script exception, which leaves
 * the function without running destructors. Two tables bind the functions, and several of them
 * serve both Input and iPhoneInput, so both classes see the same state. The touch copy function
 * set through SetTouchCopyStandIn is the only changeable state kept here.
 */
#include "Runtime/ExportGenerated/InputBindings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

// The managed value types these calls return, field for field. Each comes back by value under
// the platform's C convention, so every mirror stays trivially copyable.
namespace
{
// Position and delta are flattened into pairs of floats. The fields are filled by position in
// Input_CUSTOM_GetTouch, so a change of order here has to be made there as well.
struct ScriptingTouch
{
    int fingerId;
    float positionX, positionY;
    float positionDeltaX, positionDeltaY;
    float timeDelta;
    int tapCount;
    int phase;
};
// Three ints and five floats, 8 × 4 = 32 bytes, leave no room for padding.
static_assert(sizeof(ScriptingTouch) == 32 && std::is_trivially_copyable_v<ScriptingTouch>);

struct ScriptingAccelerationEvent
{
    float x, y, z;
    float deltaTime;
};
// Four floats of 4 bytes each.
static_assert(sizeof(ScriptingAccelerationEvent) == 16 && std::is_trivially_copyable_v<ScriptingAccelerationEvent>);

// Timestamp, then five floats: 28 bytes of fields, padded to the double's alignment as the
// runtime lays out the managed struct.
struct ScriptingLocationInfo
{
    // First in the struct, so the 8-byte value sits at offset 0 and the floats follow without a
    // gap.
    double timestamp;
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
};
// Checks where the last field ends, 8 + 5 × 4 = 28, and not sizeof, which also counts the padding
// after it.
static_assert(offsetof(ScriptingLocationInfo, verticalAccuracy) + sizeof(float) == 28);
static_assert(std::is_trivially_copyable_v<ScriptingLocationInfo>);
// These engine types are returned to managed code directly, without a mirror struct, so they have
// to meet the same condition as the mirrors.
static_assert(std::is_trivially_copyable_v<Vector2f> && std::is_trivially_copyable_v<Vector3f>);
static_assert(std::is_trivially_copyable_v<Quaternionf>);

// Highest valid key code. It bounds both the codes passed by scripts and the codes computed from
// mouse buttons.
constexpr int kLastKeyCode = InputManager::kKeyCount - 1;

// While set, this replaces GetTouch as the source of touch data in Input_CUSTOM_GetTouch; null
// selects GetTouch. The touch count is not affected.
bool (*s_TouchCopy)(int index, Touch& touch) = nullptr;

// 0 is no key and reads false; every other code outside 1 to 569 is a script error.
int CheckedKeyCode(int code)
{
    // Subtracting 1 as unsigned folds both ends of the range into one comparison. Code 1 becomes 0
    // and 569 becomes 568, the limit, so both pass; 0 wraps to 4294967295 and -5 to 4294967290, so
    // both fail.
    if (static_cast<unsigned>(code) - 1u <= static_cast<unsigned>(kLastKeyCode - 1))
        return code;
    // The raise does not return, so the final return is reached only for code 0.
    if (code != 0)
        RaiseTovakException("Invalid KeyCode enum.");
    return 0;
}

// The raise skips destructors, so the name is copied out and its string gone before it.
int CheckedKeyCodeForName(MonoString* name)
{
    // A plain array needs no destructor, so nothing leaks when the raise leaves this function. It
    // is filled only for an unknown name, the one case in which it is read.
    char unknownName[4096];
    int code = 0;
    {
        // The inner block ends this string's life before the raise below. Moving the raise inside
        // would skip its destructor and leak its memory.
        const std::string text = ScriptingStringToStdString(name);
        code = InputManager::KeyNameToCode(text);
        if (code == 0)
        {
            // strncpy writes no terminator when the name fills the space, so the last byte is set
            // by hand. Names longer than 4095 bytes are cut in the message.
            std::strncpy(unknownName, text.c_str(), sizeof(unknownName) - 1);
            unknownName[sizeof(unknownName) - 1] = '\0';
        }
    }
    if (code == 0)
        RaiseTovakException("Input Key named: %s is unknown", unknownName);
    return code;
}

// Mouse button b is key code 323 + b. The sum is taken without overflow and a code outside the
// key table reads as not pressed; a negative button that lands inside reads that key.
bool MouseButtonCode(int button, int& code)
{
    // Widened to 64 bits before adding: button 2147483647 gives 2147483970, where an int sum would
    // overflow.
    const std::int64_t sum = static_cast<std::int64_t>(InputManager::kMouseButton0) + button;
    // Button 0 gives 323 and button 246 gives 569, the last code; 247 gives 570 and is refused, as
    // is -324 with -1. On refusal the output is left untouched, so callers must test the result
    // before using the code.
    if (sum < 0 || sum > kLastKeyCode)
        return false;
    code = static_cast<int>(sum);
    return true;
}

// The motion service has its own vector type; this copies it unchanged, with no change of axes or
// units.
Vector3f ToVector3(const MotionVector3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Input.

MonoBoolean Input_Get_Custom_PropImeIsSelected()
{
    return GetInputManager().GetIMEIsSelected();
}

// Writes through a pointer where most getters here return their value, which is why it is bound
// under the INTERNAL_ name.
void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    *value = GetInputManager().GetCompositionCursorPos();
}

void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    GetInputManager().SetCompositionCursorPos(*value);
}

MonoString* Input_Get_Custom_PropCompositionString()
{
    return CreateScriptingStringFromStd(GetInputManager().GetCompositionString());
}

int Input_Get_Custom_PropImeCompositionMode()
{
    return GetInputManager().GetIMECompositionMode();
}

void Input_Set_Custom_PropImeCompositionMode(int mode)
{
    GetInputManager().SetIMECompositionMode(mode);
}

int Input_Get_Custom_PropDeviceOrientation()
{
    return GetDeviceOrientation();
}

MonoBoolean Input_Get_Custom_PropMultiTouchEnabled()
{
    return IsMultiTouchEnabled();
}

void Input_Set_Custom_PropMultiTouchEnabled(MonoBoolean enabled)
{
    SetMultiTouchEnabled(enabled != 0);
}

MonoBoolean Input_Get_Custom_PropEatKeyPressOnTextFieldFocus()
{
    return GetInputManager().GetEatKeyPressOnTextFieldFocus();
}

void Input_Set_Custom_PropEatKeyPressOnTextFieldFocus(MonoBoolean eat)
{
    GetInputManager().SetEatKeyPressOnTextFieldFocus(eat != 0);
}

int Input_Get_Custom_PropTouchCount()
{
    return GetTouchCount();
}

ScriptingTouch Input_CUSTOM_GetTouch(int index)
{
    // The index is checked against GetTouchCount even when a replacement copy function is set, so
    // that function never sees a negative index or one past the count.
    if (index < 0 || index >= GetTouchCount())
        RaiseTovakException("Index out of bounds.");
    Touch touch;
    // The index is already known to be in range, so a failure here comes from the copy itself and
    // gets a message of its own. The touch is read only after a copy that succeeded.
    if (!(s_TouchCopy != nullptr ? s_TouchCopy(index, touch) : GetTouch(index, touch)))
        RaiseTovakException("Internal error.");
    return ScriptingTouch{touch.fingerId,          touch.position.x, touch.position.y, touch.deltaPosition.x,
                          touch.deltaPosition.y, touch.deltaTime,  touch.tapCount,   touch.phase};
}

int Input_Get_Custom_PropAccelerationEventCount()
{
    return GetAccelerationEventCount();
}

// A bad index and a failed fetch give the same message. The tests run in order, so
// GetAccelerationEvent is called only with an index inside the current count.
ScriptingAccelerationEvent Input_CUSTOM_GetAccelerationEvent(int index)
{
    Acceleration acceleration;
    if (index < 0 || index >= GetAccelerationEventCount() || !GetAccelerationEvent(index, acceleration))
        RaiseTovakException("Index out of bounds.");
    return ScriptingAccelerationEvent{acceleration.acc.x, acceleration.acc.y, acceleration.acc.z,
                                      acceleration.deltaTime};
}

// The current value, independent of the event list that Input_CUSTOM_GetAccelerationEvent indexes.
Vector3f Input_Get_Custom_PropAcceleration()
{
    return GetCurrentAcceleration();
}

MonoString* Input_Get_Custom_PropInputString()
{
    return CreateScriptingStringFromStd(GetInputManager().GetInputString());
}

MonoBoolean Input_Get_Custom_PropAnyKeyDown()
{
    return GetInputManager().GetAnyKeyDown();
}

MonoBoolean Input_Get_Custom_PropAnyKey()
{
    return GetInputManager().GetAnyKey();
}

Vector3f Input_Get_Custom_PropMousePosition()
{
    const Vector2f position = GetInputManager().GetMousePosition();
    // The managed property is a three-component vector, while the pointer has only two, so z is
    // always 0.
    return Vector3f(position.x, position.y, 0.0f);
}

// Nothing to reset on this platform: keys, buttons and axes stay as they are.
void Input_CUSTOM_ResetInputAxes()
{
}

// Mouse buttons share the key table, so button 1 reads key 324. The input manager is asked only
// when MouseButtonCode accepted the button; otherwise the answer is false and no exception is
// raised.
MonoBoolean Input_CUSTOM_GetMouseButton(int button)
{
    int code = 0;
    return MouseButtonCode(button, code) && GetInputManager().GetKey(code);
}

MonoBoolean Input_CUSTOM_GetMouseButtonDown(int button)
{
    int code = 0;
    return MouseButtonCode(button, code) && GetInputManager().GetKeyDown(code);
}

MonoBoolean Input_CUSTOM_GetMouseButtonUp(int button)
{
    int code = 0;
    return MouseButtonCode(button, code) && GetInputManager().GetKeyUp(code);
}

// The platform lists no joysticks.
MonoArray* Input_CUSTOM_GetJoystickNames()
{
    // An empty array and not null, so scripts can take its length or loop over it without a check.
    return CreateScriptingStringArray(std::vector<std::string>());
}

// The name is converted to a native string on each call, here and in the other calls by name, so a
// script that polls often pays for that conversion every time.
MonoBoolean Input_CUSTOM_GetButton(MonoString* name)
{
    return GetInputManager().GetButton(ScriptingStringToStdString(name));
}

MonoBoolean Input_CUSTOM_GetButtonDown(MonoString* name)
{
    return GetInputManager().GetButtonDown(ScriptingStringToStdString(name));
}

MonoBoolean Input_CUSTOM_GetButtonUp(MonoString* name)
{
    return GetInputManager().GetButtonUp(ScriptingStringToStdString(name));
}

MonoBoolean Input_Get_Custom_PropIsGyroAvailable()
{
    return IsGyroAvailable();
}

float Input_CUSTOM_GetAxis(MonoString* name)
{
    return GetInputManager().GetAxis(ScriptingStringToStdString(name));
}

float Input_CUSTOM_GetAxisRaw(MonoString* name)
{
    return GetInputManager().GetAxisRaw(ScriptingStringToStdString(name));
}

// Code 0 gives false without asking the input manager, while an invalid code never gets this far
// because CheckedKeyCode raises. The down and up variants follow the same pattern.
MonoBoolean Input_CUSTOM_GetKeyInt(int key)
{
    const int code = CheckedKeyCode(key);
    return code != 0 && GetInputManager().GetKey(code);
}

MonoBoolean Input_CUSTOM_GetKeyDownInt(int key)
{
    const int code = CheckedKeyCode(key);
    return code != 0 && GetInputManager().GetKeyDown(code);
}

MonoBoolean Input_CUSTOM_GetKeyUpInt(int key)
{
    const int code = CheckedKeyCode(key);
    return code != 0 && GetInputManager().GetKeyUp(code);
}

// Needs no test for 0, unlike the integer version: CheckedKeyCodeForName raises for an unknown
// name and so returns only non-zero codes.
MonoBoolean Input_CUSTOM_GetKeyString(MonoString* name)
{
    return GetInputManager().GetKey(CheckedKeyCodeForName(name));
}

MonoBoolean Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    return GetInputManager().GetKeyDown(CheckedKeyCodeForName(name));
}

MonoBoolean Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    return GetInputManager().GetKeyUp(CheckedKeyCodeForName(name));
}

int Input_CUSTOM_mainGyroIndex_Internal()
{
    return GetMainGyroIndex();
}

// Compass and LocationService: one of each on the device, so the managed instance is ignored.

MonoBoolean Compass_Get_Custom_PropEnabled(MonoObject*)
{
    return IsCompassEnabled();
}

void Compass_Set_Custom_PropEnabled(MonoObject*, MonoBoolean enabled)
{
    SetCompassEnabled(enabled != 0);
}

// Each compass property fetches the heading for itself. A script that reads the heading and then
// the timestamp may get values from two readings if an update falls between them.
float Compass_Get_Custom_PropMagneticHeading(MonoObject*)
{
    return GetCompassHeading().magneticHeading;
}

float Compass_Get_Custom_PropTrueHeading(MonoObject*)
{
    return GetCompassHeading().trueHeading;
}

Vector3f Compass_Get_Custom_PropRawVector(MonoObject*)
{
    return GetCompassHeading().rawVector;
}

double Compass_Get_Custom_PropTimestamp(MonoObject*)
{
    return GetCompassHeading().timestamp;
}

MonoBoolean LocationService_Get_Custom_PropIsEnabledByUser(MonoObject*)
{
    return IsLocationServiceEnabledByUser();
}

int LocationService_Get_Custom_PropStatus(MonoObject*)
{
    return GetLocationServiceStatus();
}

// Stale or all zero unless updates run, which the console is told first.
ScriptingLocationInfo LastLocationReportingStatus()
{
    // The message is only a warning: the call goes on and returns what is stored. It is printed on
    // every call made while updates are not running, so polling fills the console.
    if (GetLocationServiceStatus() != kLocationServiceRunning)
        ConsolePrintf("Location service updates are not enabled. Check Handheld.locationServiceStatus before "
                      "querying last location.\n");
    const LocationInfo& info = GetLastLocation();
    // Filled by position, so the order has to follow the struct: timestamp, latitude, longitude,
    // altitude, then horizontal and vertical accuracy.
    return ScriptingLocationInfo{info.timestamp, info.latitude, info.longitude, info.altitude, info.horizontalAccuracy,
                                 info.verticalAccuracy};
}

// Only drops the instance argument. The iPhoneInput table binds LastLocationReportingStatus
// itself, because its entry passes no instance.
ScriptingLocationInfo LocationService_Get_Custom_PropLastData(MonoObject*)
{
    return LastLocationReportingStatus();
}

void LocationService_CUSTOM_Start(MonoObject*, float desiredAccuracyInMeters, float updateDistanceInMeters)
{
    // Accuracy and distance filter are set before the service starts, so updates run with the
    // requested values from the beginning.
    SetDesiredLocationAccuracy(desiredAccuracyInMeters);
    SetLocationDistanceFilter(updateDistanceInMeters);
    StartLocationService();
}

void LocationService_CUSTOM_Stop(MonoObject*)
{
    StopLocationService();
}

// Gyroscope: the index names the gyroscope; there is only one.

Vector3f Gyroscope_CUSTOM_rotationRate_Internal(int)
{
    return ToVector3(GetGyroRotationRate());
}

Vector3f Gyroscope_CUSTOM_rotationRateUnbiased_Internal(int)
{
    return ToVector3(GetGyroRotationRateUnbiased());
}

Vector3f Gyroscope_CUSTOM_gravity_Internal(int)
{
    return ToVector3(GetGyroGravity());
}

Vector3f Gyroscope_CUSTOM_userAcceleration_Internal(int)
{
    return ToVector3(GetGyroUserAcceleration());
}

Quaternionf Gyroscope_CUSTOM_attitude_Internal(int)
{
    const MotionQuaternion attitude = GetGyroAttitude();
    // Components are passed in the order x, y, z, w, with the scalar part last. The attitude is
    // handed on as reported, without a change of axes.
    return Quaternionf(attitude.x, attitude.y, attitude.z, attitude.w);
}

MonoBoolean Gyroscope_CUSTOM_getEnabled_Internal(int)
{
    return IsGyroEnabled();
}

void Gyroscope_CUSTOM_setEnabled_Internal(int, MonoBoolean enabled)
{
    SetGyroEnabled(enabled != 0);
}

float Gyroscope_CUSTOM_getUpdateInterval_Internal(int)
{
    return GetGyroUpdateInterval();
}

// The value is passed on as given; no range is enforced at this level.
void Gyroscope_CUSTOM_setUpdateInterval_Internal(int, float seconds)
{
    SetGyroUpdateInterval(seconds);
}

// Functions returning structs made only of floats, such as Vector3f, Quaternionf and the
// acceleration event, go through MakeOutSlotInternalCall. The touch and location structs, which
// also hold ints or a double, are bound directly. A new entry has to pick the form that suits its
// return type.
const ScriptingInternalCall kInputInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Input::get_imeIsSelected", &Input_Get_Custom_PropImeIsSelected),
    MakeScriptingInternalCall("TovakEngine.Input::INTERNAL_get_compositionCursorPos",
                              &Input_CUSTOM_INTERNAL_get_compositionCursorPos),
    MakeScriptingInternalCall("TovakEngine.Input::INTERNAL_set_compositionCursorPos",
                              &Input_CUSTOM_INTERNAL_set_compositionCursorPos),
    MakeScriptingInternalCall("TovakEngine.Input::get_compositionString", &Input_Get_Custom_PropCompositionString),
    MakeScriptingInternalCall("TovakEngine.Input::get_imeCompositionMode", &Input_Get_Custom_PropImeCompositionMode),
    MakeScriptingInternalCall("TovakEngine.Input::set_imeCompositionMode", &Input_Set_Custom_PropImeCompositionMode),
    MakeScriptingInternalCall("TovakEngine.Input::get_deviceOrientation", &Input_Get_Custom_PropDeviceOrientation),
    MakeScriptingInternalCall("TovakEngine.Input::get_multiTouchEnabled", &Input_Get_Custom_PropMultiTouchEnabled),
    MakeScriptingInternalCall("TovakEngine.Input::set_multiTouchEnabled", &Input_Set_Custom_PropMultiTouchEnabled),
    MakeScriptingInternalCall("TovakEngine.Input::get_eatKeyPressOnTextFieldFocus",
                              &Input_Get_Custom_PropEatKeyPressOnTextFieldFocus),
    MakeScriptingInternalCall("TovakEngine.Input::set_eatKeyPressOnTextFieldFocus",
                              &Input_Set_Custom_PropEatKeyPressOnTextFieldFocus),
    MakeScriptingInternalCall("TovakEngine.Input::get_touchCount", &Input_Get_Custom_PropTouchCount),
    MakeScriptingInternalCall("TovakEngine.Input::GetTouch", &Input_CUSTOM_GetTouch),
    MakeScriptingInternalCall("TovakEngine.Input::get_accelerationEventCount",
                              &Input_Get_Custom_PropAccelerationEventCount),
    MakeOutSlotInternalCall<&Input_CUSTOM_GetAccelerationEvent>("TovakEngine.Input::GetAccelerationEvent"),
    MakeOutSlotInternalCall<&Input_Get_Custom_PropAcceleration>("TovakEngine.Input::get_acceleration"),
    MakeScriptingInternalCall("TovakEngine.Input::get_inputString", &Input_Get_Custom_PropInputString),
    MakeScriptingInternalCall("TovakEngine.Input::get_anyKeyDown", &Input_Get_Custom_PropAnyKeyDown),
    MakeScriptingInternalCall("TovakEngine.Input::get_anyKey", &Input_Get_Custom_PropAnyKey),
    MakeOutSlotInternalCall<&Input_Get_Custom_PropMousePosition>("TovakEngine.Input::get_mousePosition"),
    MakeScriptingInternalCall("TovakEngine.Input::ResetInputAxes", &Input_CUSTOM_ResetInputAxes),
    MakeScriptingInternalCall("TovakEngine.Input::GetMouseButton", &Input_CUSTOM_GetMouseButton),
    MakeScriptingInternalCall("TovakEngine.Input::GetMouseButtonDown", &Input_CUSTOM_GetMouseButtonDown),
    MakeScriptingInternalCall("TovakEngine.Input::GetMouseButtonUp", &Input_CUSTOM_GetMouseButtonUp),
    MakeScriptingInternalCall("TovakEngine.Input::GetJoystickNames", &Input_CUSTOM_GetJoystickNames),
    MakeScriptingInternalCall("TovakEngine.Input::GetButton", &Input_CUSTOM_GetButton),
    MakeScriptingInternalCall("TovakEngine.Input::GetButtonDown", &Input_CUSTOM_GetButtonDown),
    MakeScriptingInternalCall("TovakEngine.Input::GetButtonUp", &Input_CUSTOM_GetButtonUp),
    MakeScriptingInternalCall("TovakEngine.Input::get_isGyroAvailable", &Input_Get_Custom_PropIsGyroAvailable),
    MakeScriptingInternalCall("TovakEngine.Input::GetAxis", &Input_CUSTOM_GetAxis),
    MakeScriptingInternalCall("TovakEngine.Input::GetAxisRaw", &Input_CUSTOM_GetAxisRaw),
    MakeScriptingInternalCall("TovakEngine.Input::GetKeyInt", &Input_CUSTOM_GetKeyInt),
    MakeScriptingInternalCall("TovakEngine.Input::GetKeyDownInt", &Input_CUSTOM_GetKeyDownInt),
    MakeScriptingInternalCall("TovakEngine.Input::GetKeyUpInt", &Input_CUSTOM_GetKeyUpInt),
    MakeScriptingInternalCall("TovakEngine.Input::GetKeyString", &Input_CUSTOM_GetKeyString),
    MakeScriptingInternalCall("TovakEngine.Input::GetKeyDownString", &Input_CUSTOM_GetKeyDownString),
    MakeScriptingInternalCall("TovakEngine.Input::GetKeyUpString", &Input_CUSTOM_GetKeyUpString),
    MakeScriptingInternalCall("TovakEngine.Input::mainGyroIndex_Internal", &Input_CUSTOM_mainGyroIndex_Internal),
    MakeScriptingInternalCall("TovakEngine.Compass::get_enabled", &Compass_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Compass::set_enabled", &Compass_Set_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Compass::get_magneticHeading", &Compass_Get_Custom_PropMagneticHeading),
    MakeScriptingInternalCall("TovakEngine.Compass::get_trueHeading", &Compass_Get_Custom_PropTrueHeading),
    MakeOutSlotInternalCall<&Compass_Get_Custom_PropRawVector>("TovakEngine.Compass::get_rawVector"),
    MakeScriptingInternalCall("TovakEngine.Compass::get_timestamp", &Compass_Get_Custom_PropTimestamp),
    MakeScriptingInternalCall("TovakEngine.LocationService::get_isEnabledByUser",
                              &LocationService_Get_Custom_PropIsEnabledByUser),
    MakeScriptingInternalCall("TovakEngine.LocationService::get_status", &LocationService_Get_Custom_PropStatus),
    MakeScriptingInternalCall("TovakEngine.LocationService::get_lastData", &LocationService_Get_Custom_PropLastData),
    MakeScriptingInternalCall("TovakEngine.LocationService::Start", &LocationService_CUSTOM_Start),
    MakeScriptingInternalCall("TovakEngine.LocationService::Stop", &LocationService_CUSTOM_Stop),
    MakeOutSlotInternalCall<&Gyroscope_CUSTOM_rotationRate_Internal>("TovakEngine.Gyroscope::rotationRate_Internal"),
    MakeOutSlotInternalCall<&Gyroscope_CUSTOM_rotationRateUnbiased_Internal>("TovakEngine.Gyroscope::rotationRateUnbiased_Internal"),
    MakeOutSlotInternalCall<&Gyroscope_CUSTOM_gravity_Internal>("TovakEngine.Gyroscope::gravity_Internal"),
    MakeOutSlotInternalCall<&Gyroscope_CUSTOM_userAcceleration_Internal>("TovakEngine.Gyroscope::userAcceleration_Internal"),
    MakeOutSlotInternalCall<&Gyroscope_CUSTOM_attitude_Internal>("TovakEngine.Gyroscope::attitude_Internal"),
    MakeScriptingInternalCall("TovakEngine.Gyroscope::getEnabled_Internal", &Gyroscope_CUSTOM_getEnabled_Internal),
    MakeScriptingInternalCall("TovakEngine.Gyroscope::setEnabled_Internal", &Gyroscope_CUSTOM_setEnabled_Internal),
    MakeScriptingInternalCall("TovakEngine.Gyroscope::getUpdateInterval_Internal",
                              &Gyroscope_CUSTOM_getUpdateInterval_Internal),
    MakeScriptingInternalCall("TovakEngine.Gyroscope::setUpdateInterval_Internal",
                              &Gyroscope_CUSTOM_setUpdateInterval_Internal),
};
// Fails the build when an entry is added or lost without this number being changed too, for
// example through a bad merge.
static_assert(std::size(kInputInternalCalls) == 58);

// Reuses the Input functions under the iPhoneInput names, so a change to one of those functions
// alters both managed classes. Apart from get_lastLocation, each function bound here also appears
// in the table above.
const ScriptingInternalCall kiPhoneInputInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::get_touchCount", &Input_Get_Custom_PropTouchCount),
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::GetTouch", &Input_CUSTOM_GetTouch),
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::get_multiTouchEnabled", &Input_Get_Custom_PropMultiTouchEnabled),
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::set_multiTouchEnabled", &Input_Set_Custom_PropMultiTouchEnabled),
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::get_accelerationEventCount",
                              &Input_Get_Custom_PropAccelerationEventCount),
    MakeOutSlotInternalCall<&Input_CUSTOM_GetAccelerationEvent>("TovakEngine.iPhoneInput::GetAccelerationEvent"),
    MakeOutSlotInternalCall<&Input_Get_Custom_PropAcceleration>("TovakEngine.iPhoneInput::get_acceleration"),
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::get_orientation", &Input_Get_Custom_PropDeviceOrientation),
    MakeScriptingInternalCall("TovakEngine.iPhoneInput::get_lastLocation", &LastLocationReportingStatus),
};
} // namespace

std::span<const ScriptingInternalCall> GetiPhoneInputInternalCalls()
{
    return kiPhoneInputInternalCalls;
}

// Takes effect from the next touch request and stays until it is replaced; passing null returns to
// GetTouch. The pointer is kept after this call, so the function has to remain loaded for as long
// as it is set.
void SetTouchCopyStandIn(bool (*copy)(int index, Touch& touch))
{
    s_TouchCopy = copy;
}

std::span<const ScriptingInternalCall> GetInputInternalCalls()
{
    return kInputInternalCalls;
}

// Registers the Input table only, which includes Compass, LocationService and Gyroscope. The
// iPhoneInput table is not added here and is available through GetiPhoneInputInternalCalls.
void RegisterInputInternalCalls()
{
    AddScriptingInternalCalls(kInputInternalCalls);
}
