/*
 * Keeps one process-wide flag that the setter writes and the getter reads.
 */
#include "Runtime/Camera/TextureCombinerReuse.h"

namespace
{
bool s_TextureCombinerReuse = false;
} // namespace

void SetTextureCombinerReuse(bool on)
{
    s_TextureCombinerReuse = on;
}

bool GetTextureCombinerReuse()
{
    return s_TextureCombinerReuse;
}
