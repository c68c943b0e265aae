#pragma once

#include "Runtime/BaseClasses/GameObject.h"

// Marks where probes were placed when the scene was baked (class 220). It holds nothing and does
// nothing at run time; it is kept so that scenes holding it load.
class LightProbeGroup : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(LightProbeGroup, Tovak::Component, 220)
    DECLARE_OBJECT_SERIALIZE()
public:
    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LightProbeGroup() override;
};

void RegisterLightProbeGroupClass();
void RegisterLightProbeGroupCallbacks();
