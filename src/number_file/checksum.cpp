// The number file's checksum; see checksum.hpp.
#include "number_file/checksum.hpp"

#include <algorithm>
#include <cstring>

// VELMOR_CHECKSUM_WORDS picks the word-at-a-time sums also where SSE2 is
// there, to compare the two: they give the same sums.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(VELMOR_CHECKSUM_WORDS)
#include <emmintrin.h>
#define VELMOR_CHECKSUM_SSE2 1
// GCC and clang also build an AVX2 form, taken where the processor has it:
// four lanes to a register.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VELMOR_CHECKSUM_AVX2 1
#endif
#else
#include "text/byte_words.hpp"
#endif

namespace velmor {

namespace {

using Lanes = Checksum::Lanes;

// The key of stripe n is first_key + n * key_step: the fractional digits of
// pi, and 2^64 divided by the golden ratio (odd, so no two of 2^64
// stripes share a key).
constexpr std::uint64_t first_key = 0x243F6A8885A308D3;
constexpr std::uint64_t key_step = 0x9E3779B97F4A7C15;

#ifdef VELMOR_CHECKSUM_SSE2

__m128i load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
void store(void* at, __m128i value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); }

// One pair of lanes: the word added to the first total, the product of its
// halves, mixed with the key, to the second.
void take_pair(__m128i& words, __m128i& products, __m128i word, __m128i key) {
    const __m128i mixed = _mm_xor_si128(word, key);
    words = _mm_add_epi64(words, word);
    // Each 64-bit half: its low 32 bits times its high 32 bits.
    products = _mm_add_epi64(products, _mm_mul_epu32(mixed, _mm_srli_epi64(mixed, 32)));
}

#ifdef VELMOR_CHECKSUM_AVX2

// The same sums four lanes at a time.
__attribute__((target("avx2"))) void take_quad(__m256i& words, __m256i& products, __m256i word, __m256i key) {
    const __m256i mixed = _mm256_xor_si256(word, key);
    words = _mm256_add_epi64(words, word);
    products = _mm256_add_epi64(products, _mm256_mul_epu32(mixed, _mm256_srli_epi64(mixed, 32)));
}

__attribute__((target("avx2"))) void take_stripes_avx2(Lanes& words, Lanes& products, const unsigned char* bytes,
                                                       std::size_t count, std::uint64_t place) {
    __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words.data()));
    __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words.data() + 4));
    __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(products.data()));
    __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(products.data() + 4));
    const std::uint64_t first = first_key + place * key_step;
    __m256i key = _mm256_set1_epi64x(static_cast<long long>(first));
    const __m256i step = _mm256_set1_epi64x(static_cast<long long>(key_step));
    for (; count > 0; --count, bytes += Checksum::stripe_size) {
        take_quad(w0, p0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), key);
        take_quad(w1, p1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32)), key);
        key = _mm256_add_epi64(key, step);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words.data()), w0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words.data() + 4), w1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(products.data()), p0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(products.data() + 4), p1);
}

bool has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        // An int with GCC, a bool with clang.
        return static_cast<bool>(__builtin_cpu_supports("avx2"));
    }();
    return has;
}

#endif

// `count` stripes from `bytes`, the first of them numbered `place`. The
// four pairs of lanes are four variables each, not arrays, so that they
// stay in registers at every optimisation level.
void take_stripes(Lanes& words, Lanes& products, const unsigned char* bytes, std::size_t count, std::uint64_t place) {
#ifdef VELMOR_CHECKSUM_AVX2
    // Runs of stripes only: for a lone one the setup costs more than the
    // wider registers save.
    if (count > 1 && has_avx2()) {
        take_stripes_avx2(words, products, bytes, count, place);
        return;
    }
#endif
    __m128i w0 = load(words.data());
    __m128i w1 = load(words.data() + 2);
    __m128i w2 = load(words.data() + 4);
    __m128i w3 = load(words.data() + 6);
    __m128i p0 = load(products.data());
    __m128i p1 = load(products.data() + 2);
    __m128i p2 = load(products.data() + 4);
    __m128i p3 = load(products.data() + 6);
    const std::uint64_t first = first_key + place * key_step;
    __m128i key = _mm_set1_epi64x(static_cast<long long>(first));
    const __m128i step = _mm_set1_epi64x(static_cast<long long>(key_step));
    for (; count > 0; --count, bytes += Checksum::stripe_size) {
        take_pair(w0, p0, load(bytes), key);
        take_pair(w1, p1, load(bytes + 16), key);
        take_pair(w2, p2, load(bytes + 32), key);
        take_pair(w3, p3, load(bytes + 48), key);
        key = _mm_add_epi64(key, step);
    }
    store(words.data(), w0);
    store(words.data() + 2, w1);
    store(words.data() + 4, w2);
    store(words.data() + 6, w3);
    store(products.data(), p0);
    store(products.data() + 2, p1);
    store(products.data() + 4, p2);
    store(products.data() + 6, p3);
}

#else

// The same sums a word at a time, for processors without SSE2.
void take_stripes(Lanes& words, Lanes& products, const unsigned char* bytes, std::size_t count, std::uint64_t place) {
    std::uint64_t key = first_key + place * key_step;
    for (; count > 0; --count, bytes += Checksum::stripe_size, key += key_step) {
        for (std::size_t i = 0; i < Checksum::lane_count; ++i) {
            const std::uint64_t word = byte_words::load(bytes + 8 * i);
            const std::uint64_t mixed = word ^ key;
            words[i] += word;
            products[i] += (mixed & 0xFFFFFFFF) * (mixed >> 32);
        }
    }
}

#endif

}  // namespace

void Checksum::add(const unsigned char* data, std::size_t size) {
    if (pending_size_ > 0) {
        const std::size_t n = std::min(size, stripe_size - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data, n);
        pending_size_ += n;
        data += n;
        size -= n;
        if (pending_size_ < stripe_size) {
            return;
        }
        take_stripes(words_, products_, pending_.data(), 1, stripes_++);
        pending_size_ = 0;
    }
    const std::size_t whole = size / stripe_size;
    if (whole > 0) {
        take_stripes(words_, products_, data, whole, stripes_);
        stripes_ += whole;
        data += whole * stripe_size;
        size -= whole * stripe_size;
    }
    if (size > 0) {
        std::memcpy(pending_.data(), data, size);
        pending_size_ = size;
    }
}

Checksum::Value Checksum::value() const {
    Value value;
    value.words = words_;
    value.products = products_;
    value.size = stripes_ * stripe_size + pending_size_;
    if (pending_size_ > 0) {
        std::array<unsigned char, stripe_size> last{};
        std::memcpy(last.data(), pending_.data(), pending_size_);
        take_stripes(value.words, value.products, last.data(), 1, stripes_);
    }
    return value;
}

}  // namespace velmor
