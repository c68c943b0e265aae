#pragma once

// Visitor of the persistent references the remap pass finds.
class GenerateIDFunctor
{
public:
    // The instance ID to store for a reference, given the union of the meta flags of the field
    // and all enclosing fields.
    virtual int GenerateInstanceID(int instanceID, int metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};
