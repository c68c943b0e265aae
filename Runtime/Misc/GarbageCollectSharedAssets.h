#pragma once

// Unloads every engine object that nothing needs any more: a mark and sweep over the object graph
// whose roots are the scene's game objects, objects with hide flag DontSave, asset bundles, the
// managers and, with the managed steps, the objects whose managed wrappers scripts still hold.
// Main thread only.
void GarbageCollectSharedAssets(bool runManagedSteps);

// A full collection of the managed heap. Tests install their own collector; null restores the
// scripting runtime's (nothing while the runtime is not running).
void CollectManagedHeap();
void SetManagedHeapCollector(void (*collector)());
