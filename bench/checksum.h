/* velmor's checksum of the number file's bytes (src/number_file/checksum.cpp),
 * in C for the floor: the same lanes, keys and stripes, so that the floor
 * does the same work on the bytes it stores and reads back. Eight 64-bit
 * lanes take one word each of every 64-byte stripe: the word itself into
 * its neighbour, the product of its halves, each mixed with a key that moves
 * with the stripe's place, into itself.
 */
#ifndef VELMOR_BENCH_CHECKSUM_H
#define VELMOR_BENCH_CHECKSUM_H

#include <stdint.h>
#include <string.h>

enum { checksum_stripe = 64, checksum_lanes = 8 };

struct checksum {
    uint64_t lanes[checksum_lanes];
    uint64_t stripes;
    unsigned char pending[checksum_stripe];
    size_t pending_size;
};

static const uint64_t checksum_keys[checksum_lanes] = {
    0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u, 0x082EFA98EC4E6C89u,
    0x452821E638D01377u, 0xBE5466CF34E90C6Cu, 0xC0AC29B7C97C50DDu, 0x3F84D5B5B5470917u};

static inline void checksum_stripe_in(uint64_t *lanes, const unsigned char *bytes, uint64_t place) {
    const uint64_t shift = place * 0x9E3779B97F4A7C15u;
    size_t i;
    for (i = 0; i < checksum_lanes; ++i) {
        uint64_t word, mixed;
        memcpy(&word, bytes + 8 * i, sizeof word);
        mixed = word ^ (checksum_keys[i] + shift);
        lanes[i ^ 1] += word;
        lanes[i] += (mixed & 0xFFFFFFFFu) * (mixed >> 32);
    }
}

static inline void checksum_add(struct checksum *sum, const unsigned char *data, size_t size) {
    if (sum->pending_size > 0) {
        size_t n = checksum_stripe - sum->pending_size;
        if (n > size) n = size;
        memcpy(sum->pending + sum->pending_size, data, n);
        sum->pending_size += n;
        data += n;
        size -= n;
        if (sum->pending_size < checksum_stripe) return;
        checksum_stripe_in(sum->lanes, sum->pending, sum->stripes++);
        sum->pending_size = 0;
    }
    for (; size >= checksum_stripe; data += checksum_stripe, size -= checksum_stripe) {
        checksum_stripe_in(sum->lanes, data, sum->stripes++);
    }
    if (size > 0) {
        memcpy(sum->pending, data, size);
        sum->pending_size = size;
    }
}

/* Whether two sums are of the same bytes, the last part-stripe taken in. */
static inline int checksum_equal(const struct checksum *a, const struct checksum *b) {
    uint64_t la[checksum_lanes], lb[checksum_lanes];
    unsigned char last[checksum_stripe];
    if (a->stripes != b->stripes || a->pending_size != b->pending_size) return 0;
    memcpy(la, a->lanes, sizeof la);
    memcpy(lb, b->lanes, sizeof lb);
    if (a->pending_size > 0) {
        memset(last, 0, sizeof last);
        memcpy(last, a->pending, a->pending_size);
        checksum_stripe_in(la, last, a->stripes);
        memset(last, 0, sizeof last);
        memcpy(last, b->pending, b->pending_size);
        checksum_stripe_in(lb, last, b->stripes);
    }
    return memcmp(la, lb, sizeof la) == 0;
}

#endif
