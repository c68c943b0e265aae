#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "External/NavLib/Crowd/Source/PathQueue.h"
#include "External/NavLib/Crowd/Source/ProximityGrid.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

TEST(PathQueue, RequestsRunWithinTheBudgetAndAreKeptBriefly)
{
    LoadedNavMesh mesh(NavTileSetOf(16.0f, {NavQuadGridTile(12, 1, 1.0f, 0, 0)}));
    ASSERT_EQ(mesh.status, kNavSuccess);
    PathQueue queue;
    ASSERT_TRUE(queue.Init(64, 256, mesh.mesh));
    QueryFilter filter;
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {11.5f, 0.0f, 0.5f};
    const PolyRef first = NavPolyRefAt(*mesh.mesh, 0, 0, 0), last = NavPolyRefAt(*mesh.mesh, 0, 0, 11);
    std::vector<PathQueue::Handle> handles;
    for (int i = 0; i < PathQueue::kMaxQueue; ++i)
        handles.push_back(queue.Request(first, last, start, end, &filter));
    EXPECT_EQ(handles.front(), 1u);
    EXPECT_EQ(handles.back(), 8u);
    EXPECT_EQ(queue.Request(first, last, start, end, &filter), 0u) << "full";
    EXPECT_EQ(queue.GetRequestStatus(99), kNavFailure);

    // A budget of 4 iterations leaves the first search running and the head where it is.
    queue.Update(4);
    EXPECT_TRUE(NavStatusInProgress(queue.GetRequestStatus(handles[0])));
    EXPECT_EQ(queue.GetRequestStatus(handles[1]), 0u);
    EXPECT_EQ(queue.GetQueueHead(), 0);
    for (int i = 0; i < 40 && !NavStatusSucceeded(queue.GetRequestStatus(handles[7])); ++i)
        queue.Update(4);
    ASSERT_TRUE(NavStatusSucceeded(queue.GetRequestStatus(handles[0])));
    std::vector<PolyRef> path(64);
    int count = 0;
    EXPECT_EQ(queue.GetPathResult(handles[0], path.data(), &count, 64), kNavSuccess);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(queue.GetPathResult(handles[0], path.data(), &count, 64), kNavFailure) << "fetched once";
    // Finished results are dropped after two more updates.
    for (int i = 0; i < 3; ++i)
        queue.Update(100);
    EXPECT_EQ(queue.GetRequestStatus(handles[1]), kNavFailure);

    // Handles wrap past 0xFFFFFFFF to 1; short results are cut to the caller's room.
    queue.SetNextHandleForTest(0xFFFFFFFFu);
    const PathQueue::Handle wrapping = queue.Request(first, last, start, end, &filter);
    EXPECT_EQ(wrapping, 0xFFFFFFFFu);
    EXPECT_EQ(queue.Request(first, last, start, end, &filter), 1u);
    for (int i = 0; i < 2; ++i)
        queue.Update(100);
    EXPECT_EQ(queue.GetPathResult(wrapping, path.data(), &count, 5), kNavSuccess);
    EXPECT_EQ(count, 5);

    // Requests follow their filters into a new array.
    std::vector<QueryFilter> oldFilters(3), newFilters(3);
    newFilters[1].SetIncludeFlags(0);
    const PathQueue::Handle moved = queue.Request(first, last, start, end, &oldFilters[1]);
    ASSERT_NE(moved, 0u);
    queue.RebaseFilters(oldFilters.data(), 3, newFilters.data());
    oldFilters.clear();
    oldFilters.shrink_to_fit();
    queue.Update(100);
    EXPECT_EQ(queue.GetRequestStatus(moved), kNavSuccess | kNavPartialResult)
        << "the new filter lets no neighbour through";
}

TEST(ProximityGrid, CellsNeighboursAndBounds)
{
    ProximityGrid grid;
    EXPECT_FALSE(grid.Init(0, 1.0f));
    EXPECT_FALSE(grid.Init(70000, 1.0f));
    ASSERT_TRUE(grid.Init(64, 2.0f));
    // Items 1 .. 4 in the four cells around (2, 2); item 5 spans two cells.
    grid.AddItem(1, 0.5f, 0.5f, 1.5f, 1.5f);
    grid.AddItem(2, 2.5f, 0.5f, 3.5f, 1.5f);
    grid.AddItem(3, 0.5f, 2.5f, 1.5f, 3.5f);
    grid.AddItem(4, 2.5f, 2.5f, 3.5f, 3.5f);
    grid.AddItem(5, 1.5f, 0.5f, 2.5f, 1.0f);
    EXPECT_EQ(grid.GetItemCountAt(0, 0), 2);
    EXPECT_EQ(grid.GetBounds()[0], 0);
    EXPECT_EQ(grid.GetBounds()[2], 1);
    std::uint16_t ids[16];
    // The middle of a cell with a small range reads that cell only.
    int n = grid.QueryItems(1.0f, 1.0f, 0.5f, ids, 16);
    std::vector<std::uint16_t> found(ids, ids + n);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::uint16_t>{1, 5}));
    // Near the corner: the two side cells, then the diagonal, each id once.
    n = grid.QueryItems(1.9f, 1.8f, 0.5f, ids, 16);
    found.assign(ids, ids + n);
    EXPECT_EQ(found.size(), 5u);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(grid.QueryItems(1.9f, 1.8f, 0.5f, ids, 2), 2);
    // A large output goes through the temporary block.
    std::vector<std::uint16_t> many(2000);
    EXPECT_EQ(grid.QueryItems(1.9f, 1.8f, 0.5f, many.data(), 2000), 5);

    // A huge box is clamped and ends with the pool.
    grid.Clear();
    grid.AddItem(7, -1e9f, -1e9f, 1e9f, 1e9f);
    EXPECT_EQ(grid.GetPoolHead(), 64);
    EXPECT_EQ(grid.GetBounds()[0], -32768);
    EXPECT_EQ(grid.GetBounds()[3], 32767);
}
