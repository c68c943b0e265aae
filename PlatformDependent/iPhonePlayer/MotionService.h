#pragma once

// The gyroscope and device-motion readings, sampled once per frame before it runs so that every
// script sees the same values during a frame. Main thread only.

struct MotionVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct MotionQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct MotionState
{
    MotionVector3 rotationRate;
    MotionVector3 rotationRateUnbiased;
    MotionVector3 gravity;
    MotionVector3 userAcceleration;
    MotionQuaternion attitude;
};

// Starts the motion manager, at most once per run.
void StartMotionUpdates();
void SetGyroEnabled(bool enabled);
bool IsGyroEnabled();
bool IsGyroAvailable();
void SetGyroUpdateInterval(float seconds);
float GetGyroUpdateInterval();
MotionVector3 GetGyroRotationRate();
MotionVector3 GetGyroRotationRateUnbiased();
MotionVector3 GetGyroGravity();
MotionVector3 GetGyroUserAcceleration();
MotionQuaternion GetGyroAttitude();
int GetMainGyroIndex();
void SampleMotionSensors();

// Forgets the manager and the started-once mark, as a new run of the process would.
void ResetMotionServiceForNewRun();
