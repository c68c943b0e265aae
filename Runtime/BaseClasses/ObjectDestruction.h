#pragma once

class Object;

// Persistent objects first lose their file identity (marked destroyed in the file, so the ID
// is not loaded again); then the object is deleted under the object-creation lock. Null is ignored.
void DestroySingleObject(Object* object);
// Runs the destructor and frees the memory under the object's own label. Null is ignored.
void DeleteObject(Object* object);
void DeleteObjectLocked(Object* object);
// Forgets the file identity without marking the object destroyed, then deletes it if loaded.
void UnloadObjectByInstanceId(int instanceID);

// Why immediate destruction is refused at the moment (0: it is not).
enum ImmediateDestructionBlock
{
    kDestructionNotBlocked = 0,
    // Physics runs trigger and contact callbacks.
    kDestructionBlockedByPhysicsCallback = 1,
    // An animation event handler runs inside its component's update.
    kDestructionBlockedByAnimationEvent = 2,
};
void SetImmediateDestructionBlocked(int reason);
int GetImmediateDestructionBlocked();
bool IsImmediateDestructionBlocked();
// The refusal text for the reason that blocks.
const char* GetImmediateDestructionBlockedMessage();
