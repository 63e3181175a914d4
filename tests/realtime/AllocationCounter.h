#pragma once

#include <cstddef>

/** Counts heap allocations made on the calling thread while an instance is alive.
    On Linux every allocation route of the process (operator new, malloc and friends) is
    counted; on Windows, where the C runtime's malloc cannot be replaced, operator new. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t getCount() const;
};

/** Called by the allocation hooks the build picks for every allocation in the process. */
void noteAllocation() noexcept;
