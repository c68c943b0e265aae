#pragma once

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <string>

class MonoScript;

// Script objects that live outside game objects: a native MonoBehaviour (class 114) without game
// object, bound to an instance of a ScriptableObject script class. Failures are logged as errors
// and give null; nothing here raises a managed exception.

// The compiled script-object script of the class, or null with the reason logged (a null class,
// no script, a script of another kind, a script whose class did not compile).
MonoScript* GetScriptableObjectScriptForClass(MonoClass* klass);

// A new script object of the type's class; its managed instance, or null.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
// A new script object of the script class of that name; its managed instance, or null.
MonoObject* CreateScriptableObjectByName(const std::string& className);
// The ScriptableObject constructor: an instance the creators above made already carries an
// instance ID and is left alone; one made with `new` is warned about and gets its native side.
void ConstructScriptableObjectFromManaged(MonoObject* instance);
