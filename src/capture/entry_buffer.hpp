// The entry being captured: its bytes, held whole until the entry ends, in
// one block grown with realloc. A long entry is as long as the input makes
// it; a growth that doubled into a fresh block and copied (std::string) held
// the old and the new block at once, and peak memory was 1.37 times a 100 MB
// entry. realloc lets the allocator grow a large block in place or move its
// pages (glibc remaps them), so the entry costs about its own size
// (bench/run's one-entry workload). A doubling that does not fit gives way
// to a smaller growth; when not even the entry itself fits, the growth
// throws std::bad_alloc, which ends the run abnormally as any allocation
// does.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor {

class EntryBuffer {
public:
    EntryBuffer() = default;
    EntryBuffer(const EntryBuffer&) = delete;
    EntryBuffer& operator=(const EntryBuffer&) = delete;
    ~EntryBuffer();

    void clear() { size_ = 0; }
    void append(const unsigned char* bytes, std::size_t count) {
        if (count > capacity_ - size_) {
            grow(count);
        }
        // A zero count may come with a null pointer; memcpy must not see it.
        if (count > 0) {
            copy(bytes, count);
        }
    }
    std::string_view view() const { return {data_, size_}; }

private:
    void grow(std::size_t count);
    void copy(const unsigned char* bytes, std::size_t count);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace velmor
