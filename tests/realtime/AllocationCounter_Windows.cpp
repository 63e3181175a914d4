/*
 * Replaces the global C++ allocation and deallocation functions so that every operator new form
 * defined here calls noteAllocation before taking memory from the C runtime. Plain forms allocate
 * with std::malloc and release with std::free; aligned forms use _aligned_malloc, so memory from
 * them must come back through the aligned delete overloads, which call _aligned_free. The nothrow
 * forms reuse the throwing path and turn its bad_alloc into nullptr. The count rises before memory
 * is sought, so a failed request is counted too.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

// The C runtime's malloc cannot be replaced inside a Windows process, so only the C++
// allocation functions are counted here: every container and JUCE object allocates through
// them; direct malloc calls are seen by the Linux build of this counter.
namespace
{
void* allocate (std::size_t size)
{
    noteAllocation();

    // A zero-byte request becomes one byte, so new of size zero still returns a unique non-null
    // pointer instead of whatever malloc (0) gives, which could be null and would throw.
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    // _aligned_malloc takes the size first and the alignment second.
    if (auto* pointer = ::_aligned_malloc (size == 0 ? 1 : size, static_cast<std::size_t> (alignment)))
        return pointer;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                                          { return allocate (size); }
void* operator new[] (std::size_t size)                                        { return allocate (size); }
// A failed nothrow allocation returns nullptr but has already been counted.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept          { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept        { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t alignment)              { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)            { return allocateAligned (size, alignment); }

void operator delete (void* pointer) noexcept                                  { std::free (pointer); }
void operator delete[] (void* pointer) noexcept                                { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept                     { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept                   { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept           { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept         { std::free (pointer); }
// Memory from the aligned new forms must never reach std::free, hence the separate aligned
// overloads.
void operator delete (void* pointer, std::align_val_t) noexcept                { ::_aligned_free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept              { ::_aligned_free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept   { ::_aligned_free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { ::_aligned_free (pointer); }
