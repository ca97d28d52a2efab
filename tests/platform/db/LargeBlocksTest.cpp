#include "platform/db/LargeBlocks.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace bd::db;

// Column vectors across the size where their memory is mapped on its own: growth, copies and moves
// keep every value, and a resized vector starts from zeros as std::vector does.
TEST(LargeBlocks, ColumnVectorsKeepTheirValuesAcrossTheMappedSize) {
    ColumnVector<double> v;
    for (size_t i = 0; i < 600000; ++i) // grows from heap blocks into mapped ones
        v.push_back(double(i) / 4);
    ASSERT_EQ(v.size(), 600000u);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[599999], 599999 / 4.0);

    ColumnVector<double> copy = v;
    ColumnVector<double> moved = std::move(v);
    EXPECT_TRUE(copy == moved);
    moved.resize(10);
    moved.shrink_to_fit(); // back to a heap block
    EXPECT_EQ(moved.back(), 9 / 4.0);

    ColumnVector<uint32_t> codes(3u << 20); // 12 MB, mapped
    EXPECT_EQ(std::accumulate(codes.begin(), codes.end(), uint64_t(0)), 0u);
    codes.back() = 7;
    codes.resize(codes.size() + 5); // the new values are zeros too
    EXPECT_EQ(codes[codes.size() - 6], 7u);
    EXPECT_EQ(codes.back(), 0u);
}

TEST(LargeBlocks, ABlockMovesWithoutCopyingOrFreeingTwice) {
    LargeBlock a(size_t(5) << 20);
    a.data()[0] = 'x';
    a.data()[a.size() - 1] = 'y';
    const char* where = a.data();
    LargeBlock b = std::move(a);
    EXPECT_EQ(b.data(), where);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    LargeBlock c(16);
    c = std::move(b);
    EXPECT_EQ(c.data()[0], 'x');
    EXPECT_EQ(c.data()[c.size() - 1], 'y');
    LargeBlock empty;
    EXPECT_EQ(empty.size(), 0u);
}
