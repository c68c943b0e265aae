/*
 * Keeps one process-wide integer, constant-initialised so that even static constructors read -1.
 */
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
constinit int s_ActiveColorSpace = -1;
} // namespace

void SetActiveColorSpace(int colorSpace)
{
    s_ActiveColorSpace = colorSpace;
}

int GetActiveColorSpace()
{
    return s_ActiveColorSpace;
}
