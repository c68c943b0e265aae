#pragma once

#include "Runtime/BaseClasses/Object.h"

// A stand-in engine class with the ID of one that is not built yet: only its place in the class
// tree matters to the test.
#define STUB_CLASS(Name, BaseClass, ID)                                              \
    class Name : public BaseClass                                                    \
    {                                                                                \
        DECLARE_OBJECT_CLASS(Name, BaseClass, ID)                                    \
    public:                                                                          \
        Name(MemoryLabel label, ObjectCreationMode mode) : BaseClass(label, mode) {} \
    };
