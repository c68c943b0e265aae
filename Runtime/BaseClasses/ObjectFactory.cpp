/*
 * Supplies the factory that returns null and registers the root class.
 */
#include "Runtime/BaseClasses/ObjectFactory.h"

Object* ProduceNothing(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}

void RegisterObjectClass()
{
    Object::RegisterClass(0, -1, "Object", static_cast<int>(sizeof(Object)), nullptr, true);
}
