#pragma once

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

// What a mesh asks of the transient renderers that draw it: they link themselves into the
// mesh's intermediate-user list through their node.
class IntermediateRenderer
{
public:
    IntermediateRenderer() : m_MeshNode(this) { m_SceneNode.isIntermediate = 1; }
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;
    virtual ~IntermediateRenderer() = default;

    // The mesh is being destroyed: forget it.
    virtual void OnMeshDestroyed() = 0;
    virtual void OnMeshBoundsChanged() {}

    LinkedListElement<IntermediateRenderer>& GetMeshNode() { return m_MeshNode; }
    // What scene culling tests: the embedded node and the world bounds of this frame's draw.
    SceneNode& GetSceneNode() { return m_SceneNode; }
    const AABB& GetCullingAABB() const { return m_CullingAABB; }
    void SetCullingAABB(const AABB& bounds) { m_CullingAABB = bounds; }

private:
    LinkedListElement<IntermediateRenderer> m_MeshNode;
    SceneNode m_SceneNode;
    AABB m_CullingAABB;
};
