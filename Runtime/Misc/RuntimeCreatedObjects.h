#pragma once

class Object;

// The objects created at run time while the world is playing (asset-bundle objects among them),
// which survive level changes. Main thread.

// Nothing for null or while the world is not playing; registering twice keeps one entry.
void RegisterRuntimeCreatedObject(Object* object);
bool IsRuntimeCreatedObject(int instanceID);
