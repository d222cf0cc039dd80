#include <gtest/gtest.h>

#include "common/calendar.h"
#include "common/numbers.h"

using namespace sanvelo;

TEST(Calendar, ZeroDate)
{
    DateTime z;
    EXPECT_EQ(z.year(), 1899);
    EXPECT_EQ(z.month(), 12);
    EXPECT_EQ(z.day(), 30);
}
