/*
 * Replaces the global operator new and delete with forms over malloc and free that can refuse one
 * chosen allocation. A FailingAllocation sets a countdown for its thread, and every form of new
 * goes through allocate, which returns null when the count reaches zero. The throwing forms turn
 * that null into std::bad_alloc; the nothrow forms hand it on. A second guard on the same thread
 * overwrites the first one's count.
 */
#include "tests/support/failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {

// Allocations of this thread left before the failing one; 0 when nothing is armed.
thread_local long countdown = 0;
thread_local bool hasStruck = false;

// With countdown 3, two calls leave 2 and 1 and the third reaches 0 and strikes; after that the
// first test sees 0 and lets everything pass.
bool failsNow() noexcept {
    if (countdown == 0 || --countdown != 0) return false;
    hasStruck = true;
    return true;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    if (failsNow()) return nullptr;
    // operator new has to return a non-null pointer even for zero bytes, while malloc(0) may
    // return null.
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // The size is rounded up to a multiple of the alignment: 20 bytes at 32 give 51 / 32 * 32 =
    // 32.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    if (void* p = allocate(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace testsupport {

FailingAllocation::FailingAllocation(long nth) {
    hasStruck = false;
    countdown = nth;
}

// hasStruck is left alone, so struck() still answers until the next guard is armed.
FailingAllocation::~FailingAllocation() { countdown = 0; }

bool FailingAllocation::struck() { return hasStruck; }

}  // namespace testsupport

void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
// free takes memory from malloc and aligned_alloc alike, so no form of delete needs the size or
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
