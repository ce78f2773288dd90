#pragma once

// Counts heap allocations made on the calling thread while a scope is open.
// Both malloc and operator new are intercepted, since JUCE allocates with both.
namespace KorvuTest::AllocationCounter
{

long allocationsOnThisThread();

class Scope
{
public:
    Scope();
    ~Scope();
    long count() const;

private:
    long startCount;
};

} // namespace KorvuTest::AllocationCounter
