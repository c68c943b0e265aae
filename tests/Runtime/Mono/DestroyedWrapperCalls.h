#pragma once

// Every internal call of an engine class made on a wrapper whose native object is gone.

#include <gtest/gtest.h>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

// Calls each internal-call member the class declares on the wrapper (static ones get it as their
// first argument): array parameters get arrayArgument, other references null, values zeros. Each
// must raise NullReferenceException. Gives the number of members called.
inline int ExpectEveryExternRaisesNullReference(MonoClass* klass, MonoObject* wrapper, MonoArray* arrayArgument)
{
    int checked = 0;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        std::uint32_t implFlags = 0;
        mono_method_get_flags(method, &implFlags);
        if (!(implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL))
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        const bool isStatic = !mono_signature_is_instance(signature);
        std::vector<std::vector<std::uint8_t>> storage;
        storage.reserve(8); // the arguments point into it
        std::vector<void*> arguments;
        void* parameters = nullptr;
        int index = 0;
        while (MonoType* type = mono_signature_get_params(signature, &parameters))
        {
            const int kind = mono_type_get_type(type);
            if (isStatic && index == 0)
                arguments.push_back(wrapper);
            else if (kind == MONO_TYPE_SZARRAY)
                arguments.push_back(arrayArgument);
            else if (kind == MONO_TYPE_CLASS)
                arguments.push_back(nullptr);
            else
            {
                storage.emplace_back(64, 0);
                arguments.push_back(storage.back().data());
            }
            ++index;
        }
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, isStatic ? nullptr : wrapper, arguments.empty() ? nullptr : arguments.data(),
                            &exception);
        const std::string name = std::string(mono_class_get_name(klass)) + "::" + mono_method_get_name(method);
        EXPECT_NE(exception, nullptr) << name;
        if (exception != nullptr)
        {
            EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException") << name;
        }
        ++checked;
    }
    return checked;
}
