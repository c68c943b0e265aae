#include "Runtime/Filters/Pipeline.h"

// Renderers and mesh filters are not built yet: no game object has bounds.
bool GetGameObjectLocalBounds(Tovak::GameObject&, AABB& out)
{
    out = AABB::zero;
    return false;
}
