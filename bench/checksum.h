/* velmor's checksum of the number file's bytes (src/number_file/checksum.cpp),
 * in C for the floor: the same lanes, key and stripes, SSE2 where the
 * compiler has it and AVX2 where the processor has it, as velmor's, so that
 * the floor does the same work on the bytes it stores and reads back. Each
 * 64-byte stripe is eight 64-bit words, one to a lane: the word added to one
 * total, the product of its halves, mixed with the stripe's key, to another.
 */
#ifndef VELMOR_BENCH_CHECKSUM_H
#define VELMOR_BENCH_CHECKSUM_H

#include <stdint.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
/* Set only where both the GNU target attribute and the run-time processor query can be used, so a
   build for plain x86-64 still carries the AVX2 loop and picks it while running. */
#define CHECKSUM_AVX2 1
#endif

enum { checksum_stripe = 64, checksum_lanes = 8 };

/* The state must start as all zero bytes. The totals wrap modulo 2^64. stripes counts the whole
   stripes taken in and is also the place of the next one, which sets its key. pending holds the
   bytes that do not yet fill a stripe, fewer than 64 between calls; what lies past pending_size is
   left over from earlier data. */
struct checksum {
    uint64_t words[checksum_lanes], products[checksum_lanes];
    uint64_t stripes;
    unsigned char pending[checksum_stripe];
    size_t pending_size;
};

#define CHECKSUM_FIRST_KEY 0x243F6A8885A308D3u
/* The stripe at place i has the key first + i * step, modulo 2^64, the same for its eight lanes.
   Two stripes that change places leave the word totals as they were, but meet other keys in the
   products. */
#define CHECKSUM_KEY_STEP 0x9E3779B97F4A7C15u

#ifdef __SSE2__
/* Takes two lanes at once. The multiply reads only the low 32 bits of each 64-bit lane, so the
   shift brings the high half down: a mixed lane of 0x0000000300000005 adds 3 * 5 = 15. */
static inline void checksum_pair(__m128i *words, __m128i *products, __m128i word, __m128i key) {
    const __m128i mixed = _mm_xor_si128(word, key);
    *words = _mm_add_epi64(*words, word);
    *products = _mm_add_epi64(*products, _mm_mul_epu32(mixed, _mm_srli_epi64(mixed, 32)));
}

#ifdef CHECKSUM_AVX2
/* Call it only after checksum_has_avx2 has said yes, since other processors lack these
   instructions. place is the number of the first stripe in bytes; the caller moves sum->stripes
   on. */
__attribute__((target("avx2"))) static void checksum_stripes_avx2(struct checksum *sum, const unsigned char *bytes,
                                                                  size_t count, uint64_t place) {
    __m256i w0 = _mm256_loadu_si256((const __m256i *)sum->words),
            w1 = _mm256_loadu_si256((const __m256i *)sum->words + 1);
    __m256i p0 = _mm256_loadu_si256((const __m256i *)sum->products),
            p1 = _mm256_loadu_si256((const __m256i *)sum->products + 1);
    /* Worked out from the place, so that a run split over several calls meets the same keys as one
       long run. */
    __m256i key = _mm256_set1_epi64x((long long)(CHECKSUM_FIRST_KEY + place * CHECKSUM_KEY_STEP));
    const __m256i step = _mm256_set1_epi64x((long long)CHECKSUM_KEY_STEP);
    for (; count > 0; --count, bytes += checksum_stripe) {
        const __m256i a = _mm256_loadu_si256((const __m256i *)bytes),
                      b = _mm256_loadu_si256((const __m256i *)bytes + 1);
        const __m256i ma = _mm256_xor_si256(a, key), mb = _mm256_xor_si256(b, key);
        w0 = _mm256_add_epi64(w0, a);
        w1 = _mm256_add_epi64(w1, b);
        p0 = _mm256_add_epi64(p0, _mm256_mul_epu32(ma, _mm256_srli_epi64(ma, 32)));
        p1 = _mm256_add_epi64(p1, _mm256_mul_epu32(mb, _mm256_srli_epi64(mb, 32)));
        key = _mm256_add_epi64(key, step);
    }
    _mm256_storeu_si256((__m256i *)sum->words, w0);
    _mm256_storeu_si256((__m256i *)sum->words + 1, w1);
    _mm256_storeu_si256((__m256i *)sum->products, p0);
    _mm256_storeu_si256((__m256i *)sum->products + 1, p1);
}

static int checksum_has_avx2(void) {
    /* -1 means not asked yet; the answer is kept, so the processor is queried once. */
    static int has = -1;
    if (has < 0) {
        __builtin_cpu_init();
        has = __builtin_cpu_supports("avx2") ? 1 : 0;
    }
    return has;
}
#endif

static inline void checksum_stripes(struct checksum *sum, const unsigned char *bytes, size_t count, uint64_t place) {
#ifdef CHECKSUM_AVX2
    /* A lone stripe, such as a filled pending block, goes through the code below, which gives the
       same totals. */
    if (count > 1 && checksum_has_avx2()) {
        checksum_stripes_avx2(sum, bytes, count, place);
        return;
    }
#endif
    /* Each register holds two neighbouring lanes, w0 lanes 0 and 1, w3 lanes 6 and 7, so the
       arrays end up as the other loops leave them. */
    __m128i w0 = _mm_loadu_si128((const __m128i *)sum->words), w1 = _mm_loadu_si128((const __m128i *)sum->words + 1),
            w2 = _mm_loadu_si128((const __m128i *)sum->words + 2),
            w3 = _mm_loadu_si128((const __m128i *)sum->words + 3);
    __m128i p0 = _mm_loadu_si128((const __m128i *)sum->products),
            p1 = _mm_loadu_si128((const __m128i *)sum->products + 1),
            p2 = _mm_loadu_si128((const __m128i *)sum->products + 2),
            p3 = _mm_loadu_si128((const __m128i *)sum->products + 3);
    __m128i key = _mm_set1_epi64x((long long)(CHECKSUM_FIRST_KEY + place * CHECKSUM_KEY_STEP));
    const __m128i step = _mm_set1_epi64x((long long)CHECKSUM_KEY_STEP);
    for (; count > 0; --count, bytes += checksum_stripe) {
        checksum_pair(&w0, &p0, _mm_loadu_si128((const __m128i *)bytes), key);
        checksum_pair(&w1, &p1, _mm_loadu_si128((const __m128i *)bytes + 1), key);
        checksum_pair(&w2, &p2, _mm_loadu_si128((const __m128i *)bytes + 2), key);
        checksum_pair(&w3, &p3, _mm_loadu_si128((const __m128i *)bytes + 3), key);
        key = _mm_add_epi64(key, step);
    }
    _mm_storeu_si128((__m128i *)sum->words, w0);
    _mm_storeu_si128((__m128i *)sum->words + 1, w1);
    _mm_storeu_si128((__m128i *)sum->words + 2, w2);
    _mm_storeu_si128((__m128i *)sum->words + 3, w3);
    _mm_storeu_si128((__m128i *)sum->products, p0);
    _mm_storeu_si128((__m128i *)sum->products + 1, p1);
    _mm_storeu_si128((__m128i *)sum->products + 2, p2);
    _mm_storeu_si128((__m128i *)sum->products + 3, p3);
}
#else
static inline void checksum_stripes(struct checksum *sum, const unsigned char *bytes, size_t count, uint64_t place) {
    uint64_t key = CHECKSUM_FIRST_KEY + place * CHECKSUM_KEY_STEP;
    for (; count > 0; --count, bytes += checksum_stripe, key += CHECKSUM_KEY_STEP) {
        size_t i;
        for (i = 0; i < checksum_lanes; ++i) {
            uint64_t word, mixed;
            /* memcpy because the bytes may lie at any alignment. */
            memcpy(&word, bytes + 8 * i, sizeof word);
            mixed = word ^ key;
            sum->words[i] += word;
            /* A product of two 32-bit halves always fits in 64 bits; only the running total wraps. */
            sum->products[i] += (mixed & 0xFFFFFFFFu) * (mixed >> 32);
        }
    }
}
#endif

/* The result does not depend on how the bytes are cut into calls. With 100 bytes and then 30, the
   first call takes one stripe and keeps 36; the second adds 28 to fill stripe 1 and keeps 2. */
static inline void checksum_add(struct checksum *sum, const unsigned char *data, size_t size) {
    size_t whole;
    if (sum->pending_size > 0) {
        size_t n = checksum_stripe - sum->pending_size;
        if (n > size) n = size;
        memcpy(sum->pending + sum->pending_size, data, n);
        sum->pending_size += n;
        data += n;
        size -= n;
        if (sum->pending_size < checksum_stripe) return;
        /* The count before the increment is this stripe's place. */
        checksum_stripes(sum, sum->pending, 1, sum->stripes++);
        sum->pending_size = 0;
    }
    whole = size / checksum_stripe;
    if (whole > 0) {
        /* Whole stripes are read straight from the caller's bytes, without a copy through pending. */
        checksum_stripes(sum, data, whole, sum->stripes);
        sum->stripes += whole;
        data += whole * checksum_stripe;
        size -= whole * checksum_stripe;
    }
    if (size > 0) {
        /* pending is empty by now, either from the start or just used up, so the tail of at most
           63 bytes goes to its front. */
        memcpy(sum->pending, data, size);
        sum->pending_size = size;
    }
}

/* Whether two sums are of the same bytes, the last part-stripe taken in. */
static inline int checksum_equal(const struct checksum *a, const struct checksum *b) {
    /* The last stripe is added to copies, so both sums can still take more bytes afterwards. */
    struct checksum x = *a, y = *b;
    unsigned char last[checksum_stripe];
    /* The lengths must agree first: with zeros filled in, a tail and the same tail with a zero
       byte after it would make the same stripe. */
    if (x.stripes != y.stripes || x.pending_size != y.pending_size) return 0;
    if (x.pending_size > 0) {
        /* The tail is laid over zeros because pending itself may hold old bytes past its size,
           which would differ between equal streams cut differently. */
        memset(last, 0, sizeof last);
        memcpy(last, x.pending, x.pending_size);
        checksum_stripes(&x, last, 1, x.stripes);
        memset(last, 0, sizeof last);
        memcpy(last, y.pending, y.pending_size);
        checksum_stripes(&y, last, 1, y.stripes);
    }
    return memcmp(x.words, y.words, sizeof x.words) == 0 && memcmp(x.products, y.products, sizeof x.products) == 0;
}

#endif
