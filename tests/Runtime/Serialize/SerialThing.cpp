/*
 * Applies the serialization macro to SerialThing in a single source file.
 */
#include "SerializedFileTestSupport.h"

IMPLEMENT_OBJECT_SERIALIZE(SerialThing)
