#pragma once

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"

#include <new>
#include <type_traits>

// Factory of a concrete class: storage from MallocWithLabel under the given label.
template <class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = MallocWithLabel(sizeof(T), label);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}

template <class T>
Object* ProduceObjectInPlace(void* memory, MemoryLabel label, ObjectCreationMode mode)
{
    return new (memory) T(label, mode);
}

// Factory of the abstract classes.
Object* ProduceNothing(MemoryLabel label, ObjectCreationMode mode);

// Registers class 0 "Object": no base, no factory, abstract.
void RegisterObjectClass();

// The body of every registration function: the base first when it is missing, then the class
// with its own size.
template <class T>
void RegisterClassAfterBase(ClassRegistrationFunction registerBase, bool isAbstract)
{
    if (Object::ClassIDToRTTI(T::Super::GetClassIDStatic()) == nullptr && registerBase != nullptr)
        registerBase();
    ObjectFactory factory = &ProduceNothing;
    ObjectPlacementFactory placementFactory = nullptr;
    if constexpr (!std::is_abstract_v<T>)
        if (!isAbstract)
        {
            factory = &ProduceObject<T>;
            placementFactory = &ProduceObjectInPlace<T>;
        }
    Object::RegisterClass(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(),
                          static_cast<int>(sizeof(T)), factory, isAbstract, placementFactory);
}
