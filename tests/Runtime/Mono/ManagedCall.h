#pragma once

// Calls a managed member by its description within its class and keeps what it answered or
// raised, for tests of managed code.

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Scripting/ScriptingStrings.h"

struct ManagedOutcome
{
    MonoObject* result = nullptr;
    // "ClassName: message" of what the member raised; empty when it returned.
    std::string raised;

    bool Bool() const { return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0; }
    int Int() const { return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1; }
    // A string result as UTF-8, "<null>" for none.
    std::string Text() const
    {
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : std::string("<null>");
    }
};

// The member as "Name(type,...)" ("op_Equality(TovakEngine.NativeReference,...)").
inline ManagedOutcome CallManaged(MonoClass* klass, const std::string& member, void* self, std::vector<void*> args = {})
{
    ManagedOutcome outcome;
    const std::string description =
        std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) + ":" + member;
    MonoMethod* method = nullptr;
    {
        // The lookup loads classes under the runtime's locks without leaving the GC-safe state.
        MonoGCUnsafeRegion region;
        MonoMethodDesc* desc = mono_method_desc_new(description.c_str(), true);
        method = desc != nullptr ? mono_method_desc_search_in_class(desc, klass) : nullptr;
        if (desc != nullptr)
            mono_method_desc_free(desc);
    }
    EXPECT_NE(method, nullptr) << description;
    if (method == nullptr)
        return outcome;
    MonoObject* exception = nullptr;
    outcome.result = mono_runtime_invoke(method, self, args.empty() ? nullptr : args.data(), &exception);
    if (exception != nullptr)
    {
        MonoString* message = nullptr;
        mono_field_get_value(exception, mono_class_get_field_from_name(mono_get_exception_class(), "_message"), &message);
        outcome.raised = std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
                         (message != nullptr ? ScriptingStringToUTF8(message) : std::string());
    }
    return outcome;
}
