/*
 * Defines the virtual destructor through which derived programs can be destroyed.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

GpuProgram::~GpuProgram() = default;
