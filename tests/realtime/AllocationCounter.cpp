/*
 * Counts noteAllocation calls per thread, only while a ScopedAllocationCounter is alive:
 * construction zeroes and enables the count, destruction disables it.
 */
#include "AllocationCounter.h"

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;
} // namespace

void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

std::size_t ScopedAllocationCounter::getCount() const
{
    return allocationCount;
}
