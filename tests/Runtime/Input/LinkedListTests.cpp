/*
 * Checks an intrusive list, where the links sit inside the items and a node belongs to at most one
 * list. The tests link local items through their nodes, then compare the walk order, gathered by a
 * small helper, with the expected values.
 */
#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Item
{
    // Handing the node its owner is what lets a walk over the list yield Item pointers.
    explicit Item(int v) : value(v), node(this) {}
    int value;
    LinkedListElement<Item> node;
};

std::vector<int> Values(LinkedList<Item>& list)
{
    std::vector<int> values;
    for (Item* item : list)
        values.push_back(item->value);
    return values;
}

TEST(IntrusiveList, RemovingTwiceIsHarmlessAndPushingMovesBetweenLists)
{
    // Declared before the lists, so the lists are destroyed first, while the nodes still exist.
    Item a(1), b(2), c(3);
    LinkedList<Item> first, second;
    first.PushBack(a.node);
    first.PushBack(b.node);
    // a is still linked in first here, so the push has to unlink it there, leaving first with just
    // 2.
    second.PushBack(a.node);
    EXPECT_EQ(std::vector<int>{2}, Values(first));
    EXPECT_EQ(std::vector<int>{1}, Values(second));
    a.node.RemoveFromList();
    a.node.RemoveFromList();
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_TRUE(second.IsEmpty());

    LinkedList<Item>::InsertBefore(b.node, c.node);
    // Inserting a node before itself must change nothing: the order stays 3, 2 from the line
    // above.
    LinkedList<Item>::InsertBefore(b.node, b.node);
    EXPECT_EQ((std::vector<int>{3, 2}), Values(first));
    EXPECT_EQ(2, first.Count());
}

TEST(IntrusiveList, AppendAllClearAndSwap)
{
    Item a(1), b(2), c(3);
    LinkedList<Item> first, second;
    first.PushBack(a.node);
    second.PushBack(b.node);
    second.PushBack(c.node);
    first.AppendAll(second);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(first));
    EXPECT_TRUE(second.IsEmpty());

    first.Clear();
    EXPECT_EQ(0, first.Count());
    for (Item* item : {&a, &b, &c})
        EXPECT_FALSE(item->node.IsInList());
    second.PushBack(c.node);
    EXPECT_EQ(1, second.Count()) << "a cleared node can be pushed again";

    // Swapping an empty list with a one-node list.
    first.Swap(second);
    EXPECT_EQ(std::vector<int>{3}, Values(first));
    EXPECT_TRUE(second.IsEmpty());
    EXPECT_EQ(0, second.Count());
    second.PushBack(a.node);
    EXPECT_EQ(std::vector<int>{1}, Values(second)) << "the emptied list is self-linked";
    // Swapping a list with itself must keep its content.
    first.Swap(first);
    EXPECT_EQ(std::vector<int>{3}, Values(first));
}
} // namespace
