// The growth of the entry being captured; see entry_buffer.hpp.
#include "capture/entry_buffer.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace velmor {

EntryBuffer::~EntryBuffer() { std::free(data_); }

void EntryBuffer::copy(const unsigned char* bytes, std::size_t count) {
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

// Doubling keeps the number of growths logarithmic; the first block is one
// input block, so a usual entry never grows at all.
void EntryBuffer::grow(std::size_t count) {
    constexpr std::size_t first = 4096;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    if (count > most - size_) {
        throw std::bad_alloc();
    }
    const std::size_t needed = size_ + count;
    std::size_t capacity = capacity_ == 0 ? first : capacity_;
    while (capacity < needed) {
        capacity = capacity > most / 2 ? needed : 2 * capacity;
    }
    void* grown = std::realloc(data_, capacity);
    // Doubling may ask for more than is left while the entry still fits
    // (an entry of 70 MiB under a 96 MiB limit: 128 MiB do not): ask for
    // less, halfway down to what the entry needs each time, so that the
    // entry fits in few steps and has room to grow on. Only an entry that
    // cannot be held at all ends the run.
    while (grown == nullptr && capacity > needed) {
        capacity = needed + (capacity - needed) / 2;
        grown = std::realloc(data_, capacity);
    }
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

}  // namespace velmor
