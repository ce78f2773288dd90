/*
 * Replaces malloc, calloc and realloc, counting a call if the calling thread has a scope open and
 * then forwarding it to glibc's allocator. The counters are thread-local, so a scope must be
 * opened, read and closed on one thread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
}

namespace
{
thread_local long allocations = 0;
thread_local int openScopes = 0;

void noteAllocation()
{
    if (openScopes > 0)
        ++allocations;
}
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}

namespace KorvuTest::AllocationCounter
{

long allocationsOnThisThread() { return allocations; }

Scope::Scope() : startCount (allocations) { ++openScopes; }
Scope::~Scope() { --openScopes; }
// Nested scopes share one running total, so an outer count includes the inner one's allocations.
long Scope::count() const { return allocations - startCount; }

} // namespace KorvuTest::AllocationCounter
