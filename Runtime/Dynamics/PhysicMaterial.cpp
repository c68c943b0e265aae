#include "Runtime/Dynamics/PhysicMaterial.h"

void PhysicMaterial::UpdateDefaultMaterial()
{
    // The material's own values are not read yet; the kit keeps its default material 0.
}
