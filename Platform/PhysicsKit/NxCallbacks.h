#pragma once

#include "Platform/PhysicsKit/NxController.h"
#include "Platform/PhysicsKit/NxMath.h"

#include <cstddef>
#include <cstdint>

class NxActor;
class NxShape;
class NxJoint;
class NxController;

// Report codes of the output stream.
enum NxErrorCode
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    // The kit's chatter, meant for its own developers.
    NXE_DB_WARNING = 206,
};

enum NxAssertResponse
{
    NX_AR_CONTINUE = 0,
    NX_AR_IGNORE = 1,
    NX_AR_BREAKPOINT = 2,
};

// Every block the kit allocates comes from here.
class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() = default;
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line) = 0;
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, int type) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* malloc(size_t size, int type) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
    virtual void check() = 0;
};

// Where the kit reports what went wrong.
class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() = default;
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

// Pair events of a contact report.
enum NxContactPairFlag
{
    NX_IGNORE_PAIR = 1,
    NX_NOTIFY_ON_START_TOUCH = 2,
    NX_NOTIFY_ON_END_TOUCH = 4,
    NX_NOTIFY_ON_TOUCH = 8,
};

// One contact point of a pair: the two shapes (flags 8 and 16 mark a deleted shape 0 or 1), the
// point and the normal of its patch.
struct NxContactPoint
{
    NxShape* shapes[2] = {nullptr, nullptr};
    uint32_t flags = 0;
    NxVec3 point;
    NxVec3 normal;
};

struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    bool isDeletedActor[2] = {false, false};
    NxVec3 sumNormalForce;
    NxVec3 sumFrictionForce;
    const NxContactPoint* points = nullptr;
    uint32_t pointCount = 0;
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() = default;
    virtual void onContactNotify(NxContactPair& pair, uint32_t events) = 0;
};

enum NxTriggerFlag
{
    NX_TRIGGER_ON_ENTER = 1,
    NX_TRIGGER_ON_LEAVE = 2,
    NX_TRIGGER_ON_STAY = 4,
};

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() = default;
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
};

class NxUserNotify
{
public:
    virtual ~NxUserNotify() = default;
    // True lets the kit release the joint.
    virtual bool onJointBreak(float breakingForce, NxJoint& brokenJoint) = 0;
    virtual void onWake(NxActor** actors, uint32_t count) = 0;
    virtual void onSleep(NxActor** actors, uint32_t count) = 0;
};

struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// One hit of a swept shape: t is the fraction of the motion at which it touches.
struct NxSweepQueryHit
{
    float t = 0.0f;
    NxShape* hitShape = nullptr;
    NxShape* sweepShape = nullptr;
    void* userData = nullptr;
    uint32_t internalFaceID = 0;
    uint32_t faceID = 0;
    NxVec3 point;
    NxVec3 normal;
};

class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() = default;
    // False stops the query.
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

template <class T>
class NxUserEntityReport
{
public:
    virtual ~NxUserEntityReport() = default;
    virtual bool onEvent(uint32_t count, T* entities) = 0;
};

struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;
    NxVec3 worldNormal;
    NxVec3 dir;
    float length = 0.0f;
};

struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};

enum NxControllerAction
{
    NX_ACTION_NONE = 0,
    NX_ACTION_PUSH = 1,
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() = default;
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

// Byte stream the kit reads cooked data from and writes it to.
class NxStream
{
public:
    virtual ~NxStream() = default;
    virtual uint8_t readByte() const = 0;
    virtual uint16_t readWord() const = 0;
    virtual uint32_t readDword() const = 0;
    virtual float readFloat() const = 0;
    virtual double readDouble() const = 0;
    virtual void readBuffer(void* buffer, uint32_t size) const = 0;
    virtual NxStream& storeByte(uint8_t b) = 0;
    virtual NxStream& storeWord(uint16_t w) = 0;
    virtual NxStream& storeDword(uint32_t d) = 0;
    virtual NxStream& storeFloat(float f) = 0;
    virtual NxStream& storeDouble(double f) = 0;
    virtual NxStream& storeBuffer(const void* buffer, uint32_t size) = 0;
    // Bytes left to read; a stream that cannot tell answers the most, and readers then rely on
    // the data's own end marks.
    virtual uint32_t getRemainingBytes() const { return 0xffffffffu; }
};
