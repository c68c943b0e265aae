#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
// Creation order; owned.
std::vector<TextMeshGenerator2*>& Cache()
{
    static std::vector<TextMeshGenerator2*> cache;
    return cache;
}
} // namespace

TextMeshGenerator2::~TextMeshGenerator2() = default;

void TextMeshGenerator2::GarbageCollect()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    if (cache.empty())
        return;
    const int frame = GetTimeManager().GetFrameCount();
    for (size_t i = cache.size(); i-- > 0;)
        if (frame - cache[i]->m_LastUsedFrame >= 6)
        {
            delete cache[i];
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void TextMeshGenerator2::Flush()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    for (TextMeshGenerator2* generator : cache)
        delete generator;
    cache.clear();
}

int TextMeshGenerator2::GetCacheSize()
{
    return static_cast<int>(Cache().size());
}

void TextMeshGenerator2::InstallTextCacheHooks()
{
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.garbageCollectTextCache = &GarbageCollect;
    SetPlayerLoopHooks(loop);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.clearTextMeshCache = &Flush;
    SetLevelLoadingHooks(loading);
}
