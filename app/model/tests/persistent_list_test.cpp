/*
 * Checks that edits to a PersistentList return a new list and leave the source as it was, and that
 * indexing, iteration and size agree. The helpers turn lists into plain vectors, so that expected
 * contents can be written as number ranges or kept in a std::vector that receives the same edits.
 */
#include "persistent_list.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace vensara {
namespace {

struct Item {
    int value = 0;
    bool operator==(const Item&) const = default;
};
// Stands in the namespace of Item, where argument-dependent lookup from a template can find it.
bool isSameValue(const Item& a, const Item& b) {
    return a == b;
}

using List = PersistentList<Item>;

// Item i holds the value i. A negative n would turn into a huge size in the cast.
List counting(int n) {
    std::vector<Item> items(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        items[static_cast<std::size_t>(i)].value = i;
    }
    return List(std::move(items));
}

std::vector<int> values(const List& list) {
    std::vector<int> out;
    for (const auto& item : list) {
        out.push_back(item.value);
    }
    return out;
}

// The end is excluded: range(0, 3) gives 0, 1, 2. The end must not lie below the start.
std::vector<int> range(int from, int to) {
    std::vector<int> out(static_cast<std::size_t>(to - from));
    std::iota(out.begin(), out.end(), from);
    return out;
}

TEST(PersistentList, EditsLeaveTheOriginalUntouched) {
    const List original = counting(1000);
    const List changed = original.set(500, Item{-1});
    const List inserted = original.insert(0, Item{-2});
    const List erased = original.erase(999);

    EXPECT_EQ(values(original), range(0, 1000));
    EXPECT_EQ(changed[500].value, -1);
    EXPECT_EQ(changed.size(), 1000u);
    EXPECT_EQ(inserted.front().value, -2);
    // The insertion at the front shifts every item by one, so the old last value 999 is now at
    // index 1000.
    EXPECT_EQ(inserted[1000].value, 999);
    EXPECT_EQ(values(erased), range(0, 999));
}

TEST(PersistentList, IndexingMatchesIterationAfterManyInsertsAndErases) {
    List list;
    std::vector<int> model;
    // Inserting at the front and middle splits chunks; erasing empties some of them.
    for (int i = 0; i < 3000; ++i) {
        // The + 1 allows the position after the last item. For i = 1 it is 7919 % 2 = 1, the end;
        // for i = 2 it is 15838 % 3 = 1, the middle.
        const std::size_t at = static_cast<std::size_t>(i * 7919) % (model.size() + 1);
        list = list.insert(at, Item{i});
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    for (int i = 0; i < 2500; ++i) {
        // The size is never zero here: 3000 items less 2500 leaves 500, so back() below is valid
        // too.
        const std::size_t at = static_cast<std::size_t>(i * 104729) % model.size();
        list = list.erase(at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(values(list), model);
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(list[i].value, model[i]) << i;
    }
    EXPECT_EQ(list.back().value, model.back());
}

TEST(PersistentList, MapAndFilterGiveTheSameListWhenNothingChanges) {
    const List list = counting(100);
    // The function returns fresh copies, so equal values are enough to count as unchanged.
    EXPECT_TRUE(list.map([](const Item& item) { return item; }).sameAs(list));
    EXPECT_TRUE(list.filter([](const Item&) { return true; }).sameAs(list));

    const List doubled = list.map([](const Item& item) { return item.value == 40 ? Item{80} : item; });
    EXPECT_FALSE(doubled.sameAs(list));
    EXPECT_EQ(doubled[40].value, 80);
    EXPECT_EQ(doubled[41].value, 41);

    const List odd = list.filter([](const Item& item) { return item.value % 2 == 1; });
    EXPECT_EQ(odd.size(), 50u);
    EXPECT_EQ(odd[49].value, 99);
    EXPECT_TRUE(list.filter([](const Item&) { return false; }).empty());
}

TEST(PersistentList, EmptyListsBehave) {
    const List empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    // Two empty lists made separately count as the same.
    EXPECT_TRUE(empty.sameAs(List()));
    EXPECT_EQ(values(empty.pushBack(Item{1}).pushBack(Item{2})), (std::vector<int>{1, 2}));
    EXPECT_TRUE(List{Item{1}}.erase(0).empty());
}

} // namespace
} // namespace vensara
