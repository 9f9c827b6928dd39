/* The floor program's own report text: "%.6g" of the single-precision fifth
 * of n, by integer arithmetic only, and the decimal text of n. C and C++
 * alike, so that the exhaustive check (tests/unit/percent_exhaustive.cpp)
 * can hold it against printf on all 2^32 inputs; the floor is only a fair
 * floor if its text is exactly velmor's.
 *
 * Why integers suffice: a = |float(n / 5)| is 0 or at least 0.2, and below
 * 2^29, so its last significant bit is worth at least 2^-26 and F = a * 2^26
 * is an integer below 2^55. Six significant digits are then F * 10^(5-X) /
 * 2^26 (X, the decimal exponent, at most 5) or F / (10^(X-5) * 2^26),
 * rounded half to even from the exact remainder.
 */
#ifndef VELMOR_FLOOR_FORMAT_H
#define VELMOR_FLOOR_FORMAT_H

#include <stdint.h>
#include <string.h>

static inline char *floor_int_text(char *p, int32_t v) {
    uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    char t[10];
    int k = 10;
    if (v < 0) *p++ = '-';
    do {
        t[--k] = (char)('0' + u % 10);
        u /= 10;
    } while (u != 0);
    memcpy(p, t + k, (size_t)(10 - k));
    return p + (10 - k);
}

static inline char *floor_real_text(char *p, int32_t n) {
    static const uint64_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const uint64_t one = (uint64_t)1 << 26;
    /* most fifths of random 32-bit numbers are 10^8 or more: look from the top */
    float f = (float)((double)n / 5.0);
    uint64_t F, d, rem, half;
    int x = 8, digits = 6, i;
    char dg[6];
    if (n == 0) {
        *p++ = '0';
        return p;
    }
    if (f < 0) {
        *p++ = '-';
        f = -f;
    }
    F = (uint64_t)((double)f * 67108864.0);
    while (x >= 0 && F < pow10[x] * one) --x;
    if (x <= 5) {
        const uint64_t scaled = F * pow10[5 - x];
        d = scaled >> 26;
        rem = scaled & (one - 1);
        half = one / 2;
    } else {
        const uint64_t q = pow10[x - 5] * one;
        d = F / q;
        rem = (F % q) * 2;
        half = q;
    }
    if (rem > half || (rem == half && (d & 1))) ++d;
    if (d == 1000000) {
        d = 100000;
        ++x;
    }
    for (i = 5; i >= 0; --i) {
        dg[i] = (char)('0' + d % 10);
        d /= 10;
    }
    while (dg[digits - 1] == '0') --digits;
    if (x >= 6) {
        *p++ = dg[0];
        if (digits > 1) {
            *p++ = '.';
            memcpy(p, dg + 1, (size_t)(digits - 1));
            p += digits - 1;
        }
        memcpy(p, "e+0", 3);
        p[3] = (char)('0' + x);
        return p + 4;
    }
    if (x < 0) {
        memcpy(p, "0.", 2);
        memcpy(p + 2, dg, (size_t)digits);
        return p + 2 + digits;
    }
    memcpy(p, dg, (size_t)(x + 1));
    p += x + 1;
    if (digits > x + 1) {
        *p++ = '.';
        memcpy(p, dg + x + 1, (size_t)(digits - x - 1));
        p += digits - x - 1;
    }
    return p;
}

#endif
