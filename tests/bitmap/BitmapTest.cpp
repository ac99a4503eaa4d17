/*
 * Checks how Bitmap lays out its rows and what a resize keeps: strides round up to four bytes, and
 * only a resize to the same size leaves pixels alone.
 */
#include "platform/bitmap/Bitmap.h"

#include <gtest/gtest.h>

using framory::Bitmap;

TEST(Bitmap, RowsArePaddedToFourBytes)
{
    struct Case {
        int width, bits, stride;
    };
    // 321 pixels of 24 bits need 963 bytes, padded to 964; 33 pixels of 1 bit need 5, padded to 8.
    for (const Case c : {Case{321, 24, 964}, Case{320, 24, 960}, Case{1, 24, 4}, Case{3, 8, 4}, Case{5, 8, 8},
                         Case{33, 1, 8}, Case{9, 4, 8}, Case{0, 24, 0}}) {
        EXPECT_EQ(Bitmap::strideFor(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
    }
    Bitmap b(321, 7);
    EXPECT_EQ(b.byteSize(), 964u * 7u);
    EXPECT_EQ(b.scanLine(2) - b.bits(), 2 * 964);
}

TEST(Bitmap, ResizeKeepsPixelsOnlyWhenNothingChanges)
{
    Bitmap b(4, 4);
    b.scanLine(1)[0] = 200;
    b.setSize(4, 4);
    EXPECT_EQ(b.scanLine(1)[0], 200);
    b.setSize(5, 4);
    EXPECT_EQ(b.scanLine(1)[0], 0);
    b.scanLine(0)[0] = 9;
    b.fillBlack();
    EXPECT_EQ(b.scanLine(0)[0], 0);
    EXPECT_THROW(b.setSize(-1, 2), std::invalid_argument);
}
