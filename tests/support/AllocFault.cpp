#include "AllocFault.h"

#include <cstdlib>
#include <new>

namespace allocfault {

namespace {
// 0: not armed. Plain values: the tests that arm it run on one thread.
std::size_t g_nFailFrom = 0;
bool g_bFailed = false;

void* Allocate(std::size_t size) {
    if (g_nFailFrom != 0 && size >= g_nFailFrom) {
        g_bFailed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

void FailFrom(std::size_t bytes) {
    g_nFailFrom = bytes == 0 ? 1 : bytes;
    g_bFailed = false;
}

void Disarm() {
    g_nFailFrom = 0;
}

bool Failed() {
    return g_bFailed;
}

} // namespace allocfault

// Every plain form of new and delete, so that all of them meet in malloc and free: a sanitizer
// that sees a block from one family given back to another would report it.
void* operator new(std::size_t size) {
    return allocfault::Allocate(size);
}
void* operator new[](std::size_t size) {
    return allocfault::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocfault::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocfault::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
