/*
 * Expands the serialization macro for the test terrain data once.
 */
#include "tests/Runtime/Graphics/Heightmap/TerrainTestSupport.h"

IMPLEMENT_OBJECT_SERIALIZE(TestTerrainData)
