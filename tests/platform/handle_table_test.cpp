// SPDX-License-Identifier: MIT
// The handle table the services share: fresh non-zero handles, found and erased, and never a live
// one handed out again, also after the range has wrapped.
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(HandleTable, HandlesAreFreshNonZeroAndFindTheirValues) {
    HandleTable<std::string> table;
    const auto a = table.add("a");
    const auto b = table.add("b");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_NE(table.find(a), nullptr);
    EXPECT_EQ(*table.find(a), "a");
    EXPECT_EQ(*table.find(b), "b");
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_TRUE(table.erase(a));
    EXPECT_FALSE(table.erase(a));
    EXPECT_EQ(table.find(a), nullptr);
    EXPECT_EQ(table.size(), 1u);
}

TEST(HandleTable, AWrapPassesOverLiveHandlesAndZero) {
    // A range of five handles with three live ones: the next five adds after the wrap give the
    // two free ones only, then the table is full.
    HandleTable<int, unsigned> table(1, 5);
    std::set<unsigned> live;
    for (int i = 0; i < 5; ++i) live.insert(table.add(i));
    EXPECT_EQ(live, (std::set<unsigned>{1, 2, 3, 4, 5}));
    EXPECT_EQ(table.add(9), 0u);
    table.erase(2);
    table.erase(4);
    const unsigned first = table.add(10);
    const unsigned second = table.add(11);
    EXPECT_EQ((std::set<unsigned>{first, second}), (std::set<unsigned>{2, 4}));
    EXPECT_EQ(table.add(12), 0u);
    EXPECT_EQ(*table.find(1), 0);
    EXPECT_EQ(*table.find(3), 2);
}

TEST(HandleTable, ARangeThatEndsAtTheTopWrapsToItsFirstHandle) {
    HandleTable<int, std::uint32_t> table(0xFFFFFFF0u);
    table.setNext(0xFFFFFFFFu);
    EXPECT_EQ(table.add(1), 0xFFFFFFFFu);
    EXPECT_EQ(table.add(2), 0xFFFFFFF0u);
    // A next handle set outside the range starts again at its first.
    table.setNext(7);
    EXPECT_EQ(table.add(3), 0xFFFFFFF1u);
}

TEST(HandleTable, TakenHandlesDifferUntilTheyAreStored) {
    HandleTable<int> table(1, 3);
    const auto a = table.take();
    const auto b = table.take();
    EXPECT_NE(a, b);
    EXPECT_TRUE(table.put(a, 1));
    EXPECT_FALSE(table.put(a, 2));
    EXPECT_FALSE(table.put(0, 3));
    EXPECT_TRUE(table.put(b, 4));
    EXPECT_EQ(*table.find(a), 1);
    EXPECT_EQ(*table.find(b), 4);
}

}  // namespace
