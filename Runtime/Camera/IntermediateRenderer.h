#pragma once

#include "Runtime/Utilities/LinkedList.h"

// What a mesh asks of the transient renderers that draw it: they link themselves into the
// mesh's intermediate-user list through their node.
class IntermediateRenderer
{
public:
    IntermediateRenderer() : m_MeshNode(this) {}
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;
    virtual ~IntermediateRenderer() = default;

    // The mesh is being destroyed: forget it.
    virtual void OnMeshDestroyed() = 0;
    virtual void OnMeshBoundsChanged() {}

    LinkedListElement<IntermediateRenderer>& GetMeshNode() { return m_MeshNode; }

private:
    LinkedListElement<IntermediateRenderer> m_MeshNode;
};
