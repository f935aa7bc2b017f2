/*
 * Moves a real event handle between two owners, then asks the system whether reset closed it.
 */
#include "win/Handle.h"

#include <gtest/gtest.h>

TEST(UniqueHandle, ClosesOnResetAndMovesOwnership)
{
    UniqueKernelHandle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(ev);
    // Kept so the handle can still be queried after reset.
    const HANDLE raw = ev.get();
    UniqueKernelHandle moved(std::move(ev));
    EXPECT_FALSE(ev);
    EXPECT_EQ(moved.get(), raw);
    DWORD flags = 0;
    EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    moved.reset();
    EXPECT_FALSE(::GetHandleInformation(raw, &flags)); // closed
}
