#pragma once

// The per-camera culling driver. Culling proper comes with the scene registry; until then a
// camera culls to an empty visible list and flushing has nothing to hand back.
class Culler
{
public:
    void Flush();
};

// Culling and camera-render scopes in progress; visible lists are not flushed while above 0.
int GetCullingDepth();
void SetCullingOrRenderingActive(bool active);
