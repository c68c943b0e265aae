#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/ObjectFactory.h"

void RegisterTerrainDataClass()
{
    RegisterClassAfterBase<TerrainData>(&RegisterNamedObjectClass, true);
}
