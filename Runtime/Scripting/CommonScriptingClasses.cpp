#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
CommonScriptingClasses* s_Record = nullptr;
}

CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    return s_Record;
}

void SetCommonScriptingClassesPtr(CommonScriptingClasses* record)
{
    s_Record = record;
}
