#pragma once

#include <cstddef>

/** Counts heap allocations made on the calling thread while an instance is alive.
    Every allocation route of the process (operator new, malloc and friends) is counted. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t getCount() const;
};

namespace allocation_counter
{
/** Called by the allocation hooks (picked by the build) for every allocation. */
void noteAllocation() noexcept;
} // namespace allocation_counter
