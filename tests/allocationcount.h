// Counts heap allocations in a test binary that links allocationcount.cpp, which
// replaces the global operator new (kept in its own file so that the compiler
// does not pair the replacement's free with inlined library code).
#pragma once

// Allocations through operator new since the program started.
long allocationCount();

// The allocations made while an instance lives.
class AllocationCounter {
public:
    long count() const { return allocationCount() - start_; }

private:
    long start_ = allocationCount();
};
