#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"

void RegisterAllClasses()
{
    RegisterMaximumClassID(kMaximumClassID);
    RegisterGameManagerCallbacks();
    RegisterLevelGameManagerCallbacks();
    RegisterGlobalGameManagerCallbacks();
    RegisterEditorExtensionCallbacks();
    RegisterNamedObjectCallbacks();
}
