#pragma once

#include <string>

class BuilderScriptHost;
class SceneDescription;
typedef struct _MonoObject MonoObject;

// The rules a built game scene or prefab must keep, because the player would otherwise lose
// content without a word: every sprite state's material on the sprite shader (another draws a
// zero-size quad), 2 or more states on every button (one with fewer is never registered), no
// children under a sprite object (its first refresh destroys them), no text mesh asking a
// non-dynamic font for another size or style than its own (an error at every draw), and in a scene at most one
// controller, one TouchInput and one UI camera, the controller with its TouchInput beside it.
// False, with the file, the object path and the rule.
bool CheckSceneContentRules(const SceneDescription& description, BuilderScriptHost& scripts, std::string& error);

// The value of a script instance's object field by name, looked up through its base classes;
// null when there is no such field or it holds null.
MonoObject* ScriptFieldObject(MonoObject* instance, const char* name);
