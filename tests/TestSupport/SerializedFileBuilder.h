#pragma once

#include "tools/DataBuilder/SerializedFileWriter.h"

// The fixtures are written by the data builder's own writer.
using SerializedFileBuilder = SerializedFileWriter;
