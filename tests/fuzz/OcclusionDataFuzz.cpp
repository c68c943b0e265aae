// The occlusion kit's visibility blob on outside bytes: a blob that loads answers every accessor
// within its own counts, and a query from the centre of each cell stays within the list it fills.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/Occlusion/OcclusionKit.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Loads a visibility blob from the input and, if it is accepted, walks its objects, gates and
// first few cells through the accessors. For each of those cells it runs one visibility query from
// the middle of the cell's box. The queries share one block of aligned memory, so they must run
// one after another, each ending before the next is built there.
struct QueryMemory
{
    alignas(16) unsigned char storage[kOcclusionQueryStorageSize];
    alignas(16) unsigned char scratch[kOcclusionScratchSize];
};

void QueryFrom(const OcclusionData& data, const Vector3f& viewer, QueryMemory& memory)
{
    // The added word keeps the array from being empty: a state size of 0 gives one word, and 10
    // bytes give 10 / 4 + 1 = 3 words.
    std::vector<std::uint32_t> gateWords(static_cast<size_t>(data.GetGateStateSize()) / 4 + 1, 0x55555555u);
    OcclusionQuery* query = new (memory.storage) OcclusionQuery(memory.storage, &data);
    query->SetGateStates(GateStateVector(gateWords.data(), 0, 0));
    OcclusionScratch scratch(memory.scratch);
    query->SetScratch(&scratch);
    OcclusionCamera camera;
    Matrix4x4f worldToClip;
    worldToClip.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    camera.SetTransform(worldToClip * Matrix4x4f().SetTranslate(-viewer), viewer, 0, 0);
    const int capacity = data.GetStaticObjectCount() + 1;
    std::vector<std::int32_t> visible(static_cast<size_t>(capacity), -1);
    VisibleObjectList list(visible.data(), capacity);
    query->QueryVisibleObjects(kOcclusionQueryUseCells, list, nullptr, camera);
    TOVAK_FUZZ_CHECK(list.GetCount() >= 0 && list.GetCount() <= capacity);
    (void)scratch.IsAABBVisible(viewer, viewer + Vector3f(1.0f, 1.0f, 1.0f));
    // The query was built in place, so it is ended by hand, while the scratch it points to is
    // still alive and before the next cell reuses the storage.
    query->~OcclusionQuery();
}
} // namespace

TOVAK_FUZZ_TARGET(occlusion_data)
{
    OcclusionData* loaded = OcclusionData::Load(data, size, nullptr);
    if (loaded == nullptr)
        return 0;
    const OcclusionData& blob = *loaded;
    TOVAK_FUZZ_CHECK(blob.GetCellCount() >= 0 && blob.GetStaticObjectCount() >= 0 && blob.GetGateCount() >= 0);
    Vector3f min, max;
    for (int object = 0; object < blob.GetStaticObjectCount(); ++object)
    {
        (void)blob.GetStaticObjectUserIndex(object);
        blob.GetStaticBox(object, min, max);
    }
    for (int gate = 0; gate < blob.GetGateCount(); ++gate)
    {
        (void)blob.GetGateUserIndex(gate);
        (void)blob.GetGateHidden(gate);
    }
    static QueryMemory* memory = new QueryMemory();
    // Caps the work per input: 3 cells give 3 queries, 500 give 8.
    const int cells = blob.GetCellCount() < 8 ? blob.GetCellCount() : 8;
    for (int cell = 0; cell < cells; ++cell)
    {
        (void)blob.GetCellStatics(cell);
        (void)blob.GetCellCells(cell);
        blob.GetCellBox(cell, min, max);
        QueryFrom(blob, (min + max) * 0.5f, *memory);
    }
    OcclusionData::Release(loaded, nullptr);
    return 0;
}
