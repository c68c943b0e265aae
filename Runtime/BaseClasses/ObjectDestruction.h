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

// Set while physics runs trigger and contact callbacks; immediate destruction is refused then.
void SetImmediateDestructionBlocked(int value);
bool IsImmediateDestructionBlocked();
