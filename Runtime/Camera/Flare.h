#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

// A lens flare asset (class 121). Lights refer to one; its sprite elements and drawing come
// with the flare renderer.
class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)
public:
    Flare(MemoryLabel label, ObjectCreationMode mode);
};

void RegisterFlareClass();
void RegisterFlareCallbacks();
