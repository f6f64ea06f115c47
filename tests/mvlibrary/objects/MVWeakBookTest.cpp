#include "mvlibrary/objects/MVWeakBook.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Book = mvlibrary::WeakBook<int>;

TEST(WeakBook, KeepsEntriesInOrderAndHandsOutOnlyWhatStillExists) {
    Book book;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    book.add("a", a);
    book.add(7, b);
    book.add("c", std::make_shared<int>(3));  // gone at once: nothing else holds it
    ASSERT_EQ(book.entries().size(), 3u);
    EXPECT_EQ(book.entries()[1].first, mv::Value(7));
    EXPECT_EQ(book.live(), (std::vector<std::shared_ptr<int>>{a, b}));
    EXPECT_EQ(a.use_count(), 1) << "the book holds its entries weakly";
}

TEST(WeakBook, EntriesOfObjectsThatAreGoneAreSweptAsTheBookGrows) {
    Book book;
    auto kept = std::make_shared<int>(0);
    book.add("kept", kept);
    for (int i = 0; i < 1000; ++i)
        book.add(i, std::make_shared<int>(i));
    // Never more than twice its live size, and never fewer than the eight it starts with.
    EXPECT_LE(book.entries().size(), 8u);
    EXPECT_EQ(book.entries().front().first, mv::Value("kept"));
    EXPECT_EQ(book.live(), (std::vector<std::shared_ptr<int>>{kept}));
}

}  // namespace
