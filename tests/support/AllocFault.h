#pragma once

#include <cstddef>

// For tests of what the program does when memory runs out. Linking this into a test program
// replaces the global operator new there: once armed, every allocation of at least a given size
// fails with std::bad_alloc, as it would on a machine without that much memory left. Link it
// only into a suite of its own, since it takes over every allocation of that program.
namespace allocfault {

// From now on, allocations of at least bytes fail.
void FailFrom(std::size_t bytes);

// Every allocation succeeds again, as far as memory goes.
void Disarm();

// Whether an allocation failed since the last FailFrom.
bool Failed();

// Arms for a scope, and disarms however the scope ends.
class Scope {
public:
    explicit Scope(std::size_t bytes) { FailFrom(bytes); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { Disarm(); }
};

} // namespace allocfault
