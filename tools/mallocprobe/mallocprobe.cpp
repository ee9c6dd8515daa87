/*
 * Replaces the C allocation functions with versions that bump a counter while counting is on and
 * pass the request to the C library's internal __libc_ functions. The switch and the count are
 * atomics with relaxed order: only the total matters, not its order against other memory.
 */
#include "tools/mallocprobe/mallocprobe.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> counted{0};

void countAllocation() noexcept {
    if (counting.load(std::memory_order_relaxed))
        counted.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace mallocprobe {

void startCounting() noexcept {
    counting.store(true, std::memory_order_relaxed);
}

void stopCounting() noexcept {
    counting.store(false, std::memory_order_relaxed);
}

long allocations() noexcept {
    return counted.load(std::memory_order_relaxed);
}

} // namespace mallocprobe

extern "C" {

void* malloc(size_t size) {
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    countAllocation();
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

// aligned_alloc is served by memalign with the same arguments.
void* aligned_alloc(size_t alignment, size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    countAllocation();
    void* pointer = __libc_memalign(alignment, size);
    // On failure *result is left untouched and ENOMEM is answered, since posix_memalign reports
    // errors by its return value.
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

} // extern "C"
