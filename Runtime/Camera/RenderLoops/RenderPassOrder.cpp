#include "Runtime/Camera/RenderLoops/RenderPassOrder.h"

void MarkMultiPass(RenderPassList& passes, size_t firstRecord, std::uint32_t multiPassBit)
{
    if (passes.size() - firstRecord < 2)
        return;
    for (size_t i = firstRecord; i < passes.size(); ++i)
        passes[i].data |= multiPassBit;
}
