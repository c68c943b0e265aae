#pragma once

// GL values of the shared enumerations, the same on both GL devices. A number outside an
// enumeration (descriptors are filled from outside input) gives the enumeration's harmless
// value instead of reading past the table: Always, One, Add, Keep.
unsigned GetGLCompareFunction(int compareFunction);
unsigned GetGLBlendMode(int blendMode);
unsigned GetGLBlendOperation(int blendOperation);
unsigned GetGLStencilOp(int stencilOp);
