// Counts the heap bytes a benchmark holds: replaces the global allocation functions of the
// program that includes it (include it in one file of a benchmark program only).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace heapmeter {

inline std::atomic<int64_t> gCurrent{0};
inline std::atomic<int64_t> gPeak{0};

// The peak from now on is measured above what is held now.
inline void resetPeak() { gPeak.store(gCurrent.load()); }
inline int64_t current() { return gCurrent.load(); }
inline int64_t peak() { return gPeak.load(); }

constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

inline void* allocate(size_t n) {
    void* raw = std::malloc(n + kHeader);
    if (!raw) throw std::bad_alloc();
    *static_cast<size_t*>(raw) = n;
    const int64_t now = gCurrent.fetch_add(static_cast<int64_t>(n)) + static_cast<int64_t>(n);
    int64_t seen = gPeak.load();
    while (now > seen && !gPeak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(raw) + kHeader;
}

inline void release(void* p) {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    gCurrent.fetch_sub(static_cast<int64_t>(*static_cast<size_t*>(raw)));
    std::free(raw);
}

}  // namespace heapmeter

void* operator new(size_t n) { return heapmeter::allocate(n); }
void* operator new[](size_t n) { return heapmeter::allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return heapmeter::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { heapmeter::release(p); }
void operator delete[](void* p) noexcept { heapmeter::release(p); }
void operator delete(void* p, size_t) noexcept { heapmeter::release(p); }
void operator delete[](void* p, size_t) noexcept { heapmeter::release(p); }
