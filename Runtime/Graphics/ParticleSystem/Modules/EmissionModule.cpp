#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"

EmissionCount EmissionModule::GetEmissionCount(ParticleSystemEmissionState&, ParticleSystemEmissionData&,
                                               const Vector3f&, float, float, float, float)
{
    return EmissionCount();
}
