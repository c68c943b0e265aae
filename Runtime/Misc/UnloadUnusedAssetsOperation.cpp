/*
 * Runs the immediate unused-asset unload on the main thread, then finishes the operation.
 */
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"

#include "Runtime/Misc/PreloadManagerHost.h"

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GetPreloadManagerHost().UnloadUnusedAssetsImmediate(true);
    Finish(1.0f);
}
