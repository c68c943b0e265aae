#pragma once

// What a binding area's table registers against what the engine assembly declares extern.

#include <gtest/gtest.h>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include <initializer_list>
#include <set>
#include <span>
#include <string>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"
#include "tests/TestSupport/MonoTestRuntime.h"

// The registered names; a name given twice or a null body fails the test.
inline std::set<std::string> RegisteredInternalCallNames(std::span<const ScriptingInternalCall> calls)
{
    std::set<std::string> names;
    for (const ScriptingInternalCall& call : calls)
    {
        EXPECT_NE(call.function, nullptr) << call.name;
        EXPECT_TRUE(names.insert(call.name).second) << "registered twice: " << call.name;
    }
    return names;
}

// "TovakEngine.Class::method" of every internal-call member of the engine classes.
inline std::set<std::string> ExternMembersOf(std::initializer_list<const char*> classNames)
{
    std::set<std::string> names;
    for (const char* className : classNames)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(className);
        EXPECT_NE(klass, nullptr) << className;
        if (klass == nullptr)
            continue;
        void* iter = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iter))
        {
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            if (implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
                names.insert(std::string("TovakEngine.") + className + "::" + mono_method_get_name(method));
        }
    }
    return names;
}
