/*
 * Serializes a small hand-made description of cells, statics and gates with WriteOcclusionData,
 * loads the blob back and checks what the loaded data answers. The loading tests compare the
 * layout and damage one property of a good blob at a time. The query tests go through Query, which
 * sets up gates, scratch and camera in static storage and returns the visible static indices; the
 * scratch it hands out is then used for box tests. When TOVAK_NULL_OCCLUSION_KIT is defined, the
 * one test is that loading yields null.
 */
#include "Platform/Occlusion/OcclusionDataWriter.h"
#include "Platform/Occlusion/OcclusionKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using Box = OcclusionDataDescription::Box;

// The box spans -1 to 1 in y and z, so the scene varies along x alone and a box reaching y = 5
// sticks out of every cell.
Box MakeBox(float x0, float x1)
{
    return Box{Vector3f(x0, -1.0f, -1.0f), Vector3f(x1, 1.0f, 1.0f)};
}

// Two cells along x: cell 0 ([0, 10]) sees statics 0 and 2 and itself, cell 1 ([10, 20]) sees
// everything. Statics sit at x 2, 12 and 15; gate 0 hides static 2 while closed.
OcclusionDataDescription TwoCells()
{
    // The user indices 7, 8, 9 and 3 differ from the array positions, so a lookup that returned
    // the position instead would fail the layout test.
    OcclusionDataDescription d;
    // Each cell lists its box, then the statics it sees, then the cells it sees.
    d.cells.push_back({MakeBox(0.0f, 10.0f), {0, 2}, {0}});
    d.cells.push_back({MakeBox(10.0f, 20.0f), {0, 1, 2}, {0, 1}});
    d.statics.push_back({7, MakeBox(1.0f, 3.0f)});
    d.statics.push_back({8, MakeBox(11.0f, 13.0f)});
    d.statics.push_back({9, MakeBox(14.0f, 16.0f)});
    d.gates.push_back({3, MakeBox(13.5f, 13.6f), {2}});
    return d;
}

// Loaded data has to go back through OcclusionData::Release, not delete. unique_ptr skips the
// deleter for null, so a refused Load needs no special handling.
struct DataDeleter
{
    void operator()(OcclusionData* data) const { OcclusionData::Release(data, nullptr); }
};
using DataPtr = std::unique_ptr<OcclusionData, DataDeleter>;

DataPtr Load(const std::vector<std::uint8_t>& blob)
{
    return DataPtr(OcclusionData::Load(blob.data(), blob.size(), nullptr));
}

// Writes v least significant byte first: 2 at offset 4 becomes the bytes 2, 0, 0, 0. If the four
// bytes do not fit, the blob stays as it is.
[[maybe_unused]] void PutU32At(std::vector<std::uint8_t>& blob, size_t at, std::uint32_t v)
{
    if (blob.size() < at + 4)
        return;
    for (int i = 0; i < 4; ++i)
        blob[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A viewer at x looking down +x with an orthographic-like box frustum: only the far plane and the
// near plane matter, the others are open wide.
struct Viewer
{
    // Raw aligned memory: the query is built into it with placement new, and the scratch view
    // works on its own block.
    alignas(16) unsigned char storage[kOcclusionQueryStorageSize];
    alignas(16) unsigned char scratchBlock[kOcclusionScratchSize];
    std::uint32_t gateWords[1] = {0};
};

[[maybe_unused]] Matrix4x4f WorldToClipLookingAlongX(float viewerX)
{
    // Clip w = 1; clip z maps x in [viewerX, viewerX + 100] to [-1, 1]; clip x, y = world y, z / 100.
    Matrix4x4f m;
    // Row 2 carries the depth mapping. With viewerX = 0.5 the offset is -1.01, so x = 0.5 gives
    // 0.01 - 1.01 = -1 and x = 100.5 gives 2.01 - 1.01 = 1. Rows 0 and 1 keep y and z within 100
    // units, far wider than the scene.
    for (float& f : m.m_Data)
        f = 0.0f;
    m.Get(0, 1) = 0.01f;
    m.Get(1, 2) = 0.01f;
    m.Get(2, 0) = 0.02f;
    m.Get(2, 3) = -0.02f * viewerX - 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

[[maybe_unused]] std::vector<int> Query(const OcclusionData& data, float viewerX, int mode, bool gateOpen, int capacity = 16,
                       const Plane* extra = nullptr, OcclusionScratch** scratchOut = nullptr)
{
    // Static, like scratchView below, so the pointer given out through scratchOut stays valid
    // after the return. Each call reuses the same memory, so a later Query replaces the state
    // behind an earlier pointer.
    static Viewer viewer;
    OcclusionQuery* query = new (viewer.storage) OcclusionQuery(viewer.storage, &data);
    GateStateVector gates(viewer.gateWords, 0, 0);
    // Cleared before SetState, since the word still holds the gate state of the previous call.
    viewer.gateWords[0] = 0;
    gates.SetState(0, gateOpen ? 1 : 0);
    query->SetGateStates(gates);
    static OcclusionScratch scratchView(viewer.scratchBlock);
    OcclusionScratch* scratch = &scratchView;
    OcclusionCamera camera;
    if (extra != nullptr)
        camera.AddClipPlanes(extra, 1);
    camera.SetTransform(WorldToClipLookingAlongX(viewerX), Vector3f(viewerX, 0.0f, 0.0f), 0, 0);
    query->SetScratch(scratch);
    std::vector<std::int32_t> buffer(static_cast<size_t>(capacity));
    // The list writes into buffer and holds at most capacity entries; the return statement copies
    // just the first GetCount() of them.
    VisibleObjectList list(buffer.data(), capacity);
    query->QueryVisibleObjects(mode, list, nullptr, camera);
    EXPECT_EQ(1, query->IsResultFrustumCulled());
    if (scratchOut != nullptr)
        *scratchOut = scratch;
    // Placement new needs an explicit destructor call. The storage itself is static and is not
    // freed.
    query->~OcclusionQuery();
    return std::vector<int>(buffer.begin(), buffer.begin() + list.GetCount());
}
} // namespace

#if defined(TOVAK_NULL_OCCLUSION_KIT)
TEST(OcclusionKit, NullVariantLoadsNothing)
{
    const std::vector<std::uint8_t> blob = WriteOcclusionData(TwoCells());
    EXPECT_EQ(nullptr, Load(blob));
}
#else
TEST(OcclusionKit, LoadsWellFormedDataAndAnswersItsLayout)
{
    const std::vector<std::uint8_t> blob = WriteOcclusionData(TwoCells());
    DataPtr data = Load(blob);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(blob.size(), data->GetSerializedSize());
    // The loaded object is compared byte for byte with the blob, so loading must keep the
    // serialized image unchanged in memory.
    EXPECT_EQ(0, std::memcmp(blob.data(), data.get(), blob.size()));
    EXPECT_EQ(3, data->GetStaticObjectCount());
    EXPECT_EQ(8, data->GetStaticObjectUserIndex(1));
    EXPECT_EQ(1, data->GetGateCount());
    EXPECT_EQ(3, data->GetGateUserIndex(0));
    // One gate needs one 32-bit word, which is also why Viewer keeps a single gate word.
    EXPECT_EQ(4, data->GetGateStateSize());
}

TEST(OcclusionKit, RejectsMalformedData)
{
    const std::vector<std::uint8_t> good = WriteOcclusionData(TwoCells());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> blob;
    };
    std::vector<Case> cases;
    auto edit = [&](const char* name, auto change) {
        // Every case starts from a fresh copy of the good blob, so a refusal can be put down to
        // that one change.
        std::vector<std::uint8_t> blob = good;
        change(blob);
        cases.push_back({name, blob});
    };
    edit("bad magic", [](auto& b) { b[0] = 'X'; });
    edit("version 2", [](auto& b) { PutU32At(b, 4, 2); });
    edit("one byte short", [](auto& b) {
        b.pop_back();
        // The total at offset 8 is corrected to the shortened size, so the size comparison passes
        // and the loader has to notice that the contents no longer fit.
        PutU32At(b, 8, static_cast<std::uint32_t>(b.size()));
    });
    edit("total disagrees", [](auto& b) { PutU32At(b, 8, static_cast<std::uint32_t>(b.size() + 1)); });
    edit("counts that overflow", [](auto& b) {
        // Counts this large can wrap in 32-bit size arithmetic: 0x80000000 times any even element
        // size is 0 modulo 2^32, which would look like an empty table.
        PutU32At(b, 12, 0xFFFFFFFFu);
        PutU32At(b, 16, 0x80000000u);
    });
    edit("gate bit set cut off", [](auto& b) {
        b.resize(b.size() - 4);
        PutU32At(b, 8, static_cast<std::uint32_t>(b.size()));
    });
    edit("NaN box", [&](auto& b) { PutU32At(b, 24, nanBits); });
    // 100 lies above every box coordinate in TwoCells, the largest being 20, so whichever maximum
    // it is paired with is smaller.
    edit("min above max", [](auto& b) { PutU32At(b, 24, 0x42c80000u); }); // 100.0
    edit("header only", [](auto& b) { b.resize(12); });
    for (const Case& c : cases)
        EXPECT_EQ(nullptr, Load(c.blob)) << c.name;
    EXPECT_EQ(nullptr, OcclusionData::Load(nullptr, 0, nullptr));
}

TEST(OcclusionKit, QueryListsByCellGateAndPlanes)
{
    DataPtr data = Load(WriteOcclusionData(TwoCells()));
    ASSERT_NE(nullptr, data);
    // Keeps points where -x + 13.9 is not negative. Static 1 starts at x = 11 and gives 2.9, so it
    // stays; static 2 starts at x = 14 and gives -0.1, so it goes.
    const Plane keepBelowX14(Vector3f(-1.0f, 0.0f, 0.0f), 13.9f);
    // Mode 1 turns the cell test on and mode 0 leaves it off. In cell 0 the list {0, 2} applies,
    // and closing the gate takes 2 away. At x = -5 no cell holds the viewer, so nothing is removed
    // by cells. At 10.5 cell 1 lists all three, but static 0 ends at x = 3, behind the near plane.
    struct Case
    {
        const char* name;
        float viewerX;
        int mode;
        bool gateOpen;
        int capacity;
        const Plane* extra;
        std::vector<int> expected;
    } cases[] = {
        {"cells off, gate open", 0.5f, 0, true, 16, nullptr, {0, 1, 2}},
        {"cells on, viewer in cell 0", 0.5f, 1, true, 16, nullptr, {0, 2}},
        {"cells on, gate closed", 0.5f, 1, false, 16, nullptr, {0}},
        {"viewer outside every cell", -5.0f, 1, true, 16, nullptr, {0, 1, 2}},
        {"viewer in cell 1 behind static 0", 10.5f, 1, true, 16, nullptr, {1, 2}},
        {"extra clip plane", 0.5f, 0, true, 16, &keepBelowX14, {0, 1}},
        {"capacity below the visible count", 0.5f, 0, true, 2, nullptr, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Query(*data, c.viewerX, c.mode, c.gateOpen, c.capacity, c.extra)) << c.name;
}

TEST(OcclusionKit, BoxTestFollowsTheViewerCell)
{
    DataPtr data = Load(WriteOcclusionData(TwoCells()));
    ASSERT_NE(nullptr, data);
    OcclusionScratch* scratch = nullptr;
    // The returned list is ignored here; the call is made to fill the scratch with the viewer's
    // cell and planes, which the box tests below read.
    Query(*data, 0.5f, 1, true, 16, nullptr, &scratch);
    ASSERT_NE(nullptr, scratch);
    // Cell 0 sees only itself.
    EXPECT_EQ(1, scratch->IsAABBVisible(Vector3f(4.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.5f, 0.5f)));
    // This box lies wholly in cell 1 and inside the planes, so the cell test alone rejects it.
    EXPECT_EQ(0, scratch->IsAABBVisible(Vector3f(15.0f, 0.0f, 0.0f), Vector3f(16.0f, 0.5f, 0.5f)));
    // Leaving the cells' bounds: visible; behind the viewer: culled by the planes.
    EXPECT_EQ(1, scratch->IsAABBVisible(Vector3f(15.0f, 0.0f, 0.0f), Vector3f(16.0f, 5.0f, 0.5f)));
    EXPECT_EQ(0, scratch->IsAABBVisible(Vector3f(-3.0f, 0.0f, 0.0f), Vector3f(-2.0f, 0.5f, 0.5f)));
    // Without the cell bit only the planes count.
    Query(*data, 0.5f, 0, true, 16, nullptr, &scratch);
    // The same box that was rejected in mode 1 passes now, which shows that the second Query
    // replaced the scratch state.
    EXPECT_EQ(1, scratch->IsAABBVisible(Vector3f(15.0f, 0.0f, 0.0f), Vector3f(16.0f, 0.5f, 0.5f)));
}
#endif
