/* The floor program's own report text: "%.6g" of the single-precision fifth
 * of n, by integer arithmetic only, and the decimal text of n. C and C++
 * alike, so that the exhaustive check (tests/unit/percent_exhaustive.cpp)
 * can hold it against printf on all 2^32 inputs; the floor is only a fair
 * floor if its text is exactly velmor's.
 *
 * Why integers suffice: a = |float(n / 5)| is 0 or at least 0.2, and below
 * 2^29, so its last significant bit is worth at least 2^-26 and F = a * 2^26
 * is an integer below 2^55. Six significant digits are then F * 10^(5-X) /
 * 2^26 (X, the decimal exponent, at most 8) or F / (10^(X-5) * 2^26),
 * rounded half to even from the exact remainder. X comes from the binary
 * exponent k of a: [2^k, 2^(k+1)) holds at most one power of ten, so
 * floor(k * log10 2) (k * 1233 >> 12, exact for these k) is X or one less
 * and one comparison decides. Digits go two at a time from a table, and the
 * copies are of fixed length within the room the caller gives (32 bytes).
 */
#ifndef VELMOR_FLOOR_FORMAT_H
#define VELMOR_FLOOR_FORMAT_H

#include <stdint.h>
#include <string.h>

/* Fixed-length copies as a move or two: under _FORTIFY_SOURCE=3, which
 * bench/run builds with as the release build does, a memcpy to a pointer
 * whose room is known only at run time is a call to __memcpy_chk. */
#if defined(__GNUC__)
#define floor_copy(to, from, n) __builtin_memcpy((to), (from), (n))
#else
#define floor_copy(to, from, n) memcpy((to), (from), (n))
#endif

static const char floor_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* The decimal text of u, two digits at a time, written in place from its
 * last digit once its length is known. */
static inline char *floor_line_text(char *p, uint64_t u) {
    int len = 1;
    uint64_t t = u;
    char *q;
    while (t >= 10) {
        t /= 10;
        ++len;
    }
    q = p + len;
    while (u >= 100) {
        q -= 2;
        floor_copy(q, floor_pairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10)
        floor_copy(q - 2, floor_pairs + 2 * u, 2);
    else
        q[-1] = (char)('0' + u);
    return p + len;
}

static inline char *floor_int_text(char *p, int32_t v) {
    if (v < 0) *p++ = '-';
    return floor_line_text(p, v < 0 ? 0u - (uint32_t)v : (uint32_t)v);
}

static inline char *floor_real_text(char *p, int32_t n) {
    static const uint64_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const uint64_t one = (uint64_t)1 << 26;
    float f = (float)((double)n / 5.0);
    uint64_t F, d, rem, half;
    uint32_t bits;
    int x, kept = 6;
    char dg[8];
    if (n == 0) {
        *p++ = '0';
        return p;
    }
    if (f < 0) {
        *p++ = '-';
        f = -f;
    }
    F = (uint64_t)((double)f * 67108864.0);
    memcpy(&bits, &f, sizeof bits);
    x = (((int)(bits >> 23) - 127) * 1233) >> 12; /* -1 for 0.2 .. 0.99 */
    if (F >= pow10[x + 1] * one) ++x;
    if (x <= 5) {
        const uint64_t scaled = F * pow10[5 - x];
        d = scaled >> 26;
        rem = scaled & (one - 1);
        half = one / 2;
    } else {
        /* constant divisors, so that the compiler multiplies */
        switch (x) {
        case 6:
            d = F / (10 * one);
            rem = (F % (10 * one)) * 2;
            half = 10 * one;
            break;
        case 7:
            d = F / (100 * one);
            rem = (F % (100 * one)) * 2;
            half = 100 * one;
            break;
        default:
            d = F / (1000 * one);
            rem = (F % (1000 * one)) * 2;
            half = 1000 * one;
            break;
        }
    }
    if (rem > half || (rem == half && (d & 1))) ++d;
    if (d == 1000000) {
        d = 100000;
        ++x;
    }
    floor_copy(dg, floor_pairs + 2 * (d / 10000), 2);
    floor_copy(dg + 2, floor_pairs + 2 * (d / 100 % 100), 2);
    floor_copy(dg + 4, floor_pairs + 2 * (d % 100), 2);
    while (dg[kept - 1] == '0') --kept;
    if (x >= 6) {
        p[0] = dg[0];
        p[1] = '.';
        floor_copy(p + 2, dg + 1, 5);
        p += kept > 1 ? kept + 1 : 1;
        floor_copy(p, "e+0", 3);
        p[3] = (char)('0' + x);
        return p + 4;
    }
    if (x < 0) {
        floor_copy(p, "0.", 2);
        floor_copy(p + 2, dg, 6);
        return p + 2 + kept;
    }
    floor_copy(p, dg, 6);
    p += x + 1;
    if (kept > x + 1) {
        p[0] = '.';
        floor_copy(p + 1, dg + x + 1, 5);
        p += 1 + kept - (x + 1);
    }
    return p;
}

#endif
