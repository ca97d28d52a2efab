#pragma once
// Memory for the columns of a query result: tens to hundreds of megabytes that are written once, in
// full, right after they are allocated. In small pages every first touch is a page fault, and on a
// virtual machine the faults cost more than the work (measured: 1.2 s to touch 400 MB). Large blocks
// are therefore mapped on their own and asked for huge pages, which cuts the faults 512-fold where
// the kernel grants them; where it does not (transparent huge pages off) they behave as before.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace bd::db {

namespace largeblocks {

constexpr size_t kHugePage = size_t(2) << 20;
// Blocks from this size up are mapped on their own; smaller ones come from the ordinary heap. Under
// a sanitizer every block comes from the heap, where the sanitizer sees reads past its end.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BD_LARGE_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BD_LARGE_BLOCKS_FROM_HEAP 1
#endif
#endif
#ifdef BD_LARGE_BLOCKS_FROM_HEAP
constexpr size_t kMappedFrom = SIZE_MAX;
#else
constexpr size_t kMappedFrom = size_t(1) << 20;
#endif

inline size_t mappedSize(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

inline void* allocate(size_t bytes) {
    if (bytes < kMappedFrom) return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
    // Mapped one huge page longer, so that the block can start on a huge-page boundary.
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const size_t tail = kHugePage - (aligned - start))
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

inline void release(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kMappedFrom)
        ::operator delete(p);
    else
        ::munmap(p, mappedSize(bytes));
}

} // namespace largeblocks

template <class T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() noexcept = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(largeblocks::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { largeblocks::release(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};

// Raw bytes, uninitialised, in a large block: a file member read whole before it is decoded.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(size_t bytes)
        : data_(static_cast<char*>(largeblocks::allocate(bytes))), size_(bytes) {}
    LargeBlock(LargeBlock&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
    LargeBlock& operator=(LargeBlock&& o) noexcept {
        if (this != &o) {
            largeblocks::release(data_, size_);
            data_ = o.data_, size_ = o.size_;
            o.data_ = nullptr, o.size_ = 0;
        }
        return *this;
    }
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    ~LargeBlock() { largeblocks::release(data_, size_); }
    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// A column's values.
template <class T> using ColumnVector = std::vector<T, LargeBlockAllocator<T>>;

} // namespace bd::db
