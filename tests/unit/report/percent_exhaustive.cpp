// Checks every one of the 2^32 inputs: the twenty-percent value against
// exact integer arithmetic (the float must be the nearest to n / 5, ties to
// the even significand), the report line, velmor's and the benchmark
// floor's (bench/floor_format.h), against the C library's "%d  %.6g", and
// the unsigned decimal text against std::to_chars, and every run of eight
// digits read at once against its value. Run on
// demand (label "exhaustive"); it runs on VELMOR_EXHAUSTIVE_THREADS threads
// (every core when unset) and prints its time.
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "floor_format.h"
#include "report/decimal.hpp"
#include "report/eight_digits.hpp"
#include "report/percent.hpp"
#include "report/report_line.hpp"

namespace {

__extension__ typedef __int128 i128;

// f = significand * 2^exponent, with an integer significand.
struct Exact {
    i128 significand;
    int exponent;
};

Exact exact(float f) {
    int e = 0;
    const float m = std::frexp(f, &e);
    return {static_cast<i128>(static_cast<std::int64_t>(std::ldexp(m, 24))), e - 24};
}

// (5 * f - n) * 2^shift, exact; shift makes f * 2^shift an integer.
i128 scaled_error(std::int64_t n, Exact f, int shift) {
    const i128 f_scaled = f.significand * (i128{1} << (f.exponent + shift));
    return 5 * f_scaled - static_cast<i128>(n) * (i128{1} << shift);
}

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

bool correctly_rounded(std::int32_t n, float f) {
    if (n == 0) {
        return f == 0.0F;
    }
    const Exact here = exact(f);
    const Exact below = exact(std::nextafter(f, -INFINITY));
    const Exact above = exact(std::nextafter(f, INFINITY));
    const int shift = std::max(0, -std::min({here.exponent, below.exponent, above.exponent}));
    const i128 e = magnitude(scaled_error(n, here, shift));
    const i128 eb = magnitude(scaled_error(n, below, shift));
    const i128 ea = magnitude(scaled_error(n, above, shift));
    if (e > eb || e > ea) {
        return false;
    }
    if (e == eb || e == ea) {
        // A tie: f must have the even significand.
        return here.significand % 2 == 0;
    }
    return true;
}

// The report line of n, from velmor and from the floor, each the same as
// printf's.
bool lines_agree(std::int32_t n, float value) {
    char expected[64];
    const int length = std::snprintf(expected, sizeof expected, "%d  %.6g\n", n, static_cast<double>(value));
    char line[velmor::max_report_line];
    const char* end = velmor::format_report_line(line, n);
    if (end - line != length || std::memcmp(line, expected, static_cast<std::size_t>(length)) != 0) {
        return false;
    }
    char floor_line[64];
    char* p = floor_int_text(floor_line, n);
    *p++ = ' ';
    *p++ = ' ';
    p = floor_real_text(p, n);
    *p++ = '\n';
    return p - floor_line == length && std::memcmp(floor_line, expected, static_cast<std::size_t>(length)) == 0;
}

// The decimal text of u, the same as std::to_chars's.
bool decimal_agrees(std::uint32_t u) {
    char expected[16];
    const char* const expected_end = std::to_chars(expected, expected + sizeof expected, u).ptr;
    char text[16];
    const char* const end = velmor::format_decimal(text, u);
    return end - text == expected_end - expected &&
           std::memcmp(text, expected, static_cast<std::size_t>(end - text)) == 0;
}

// The number of threads: ctest reserves as many cores for the test
// (PROCESSORS) as it passes here.
unsigned thread_count() {
    const char* text = std::getenv("VELMOR_EXHAUSTIVE_THREADS");
    unsigned count = 0;
    if (text != nullptr) {
        const std::string_view view(text);
        const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), count);
        if (error != std::errc{} || end != view.data() + view.size()) {
            count = 0;
        }
    }
    return count != 0 ? count : std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace

// Every one of the 10^8 runs of eight digits, counted up in place, read
// at once as their value (the unit test checks a sample); the number of
// wrong ones.
std::uint64_t eight_digit_runs_wrong() {
    if constexpr (std::endian::native != std::endian::little) {
        return 0;  // the word-at-a-time digits are for little-endian machines
    }
    std::uint64_t wrong = 0;
    unsigned char digits[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
    for (std::uint32_t value = 0; value < 100000000; ++value) {
        const std::optional<std::uint32_t> got = velmor::eight_digits(digits);
        wrong += got.has_value() && *got == value ? 0 : 1;
        for (int at = 7; at >= 0 && ++digits[at] > '9'; --at) {
            digits[at] = '0';
        }
    }
    return wrong;
}

int main() {
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = thread_count();
    std::atomic<std::uint64_t> failures{0};
    std::atomic<std::int64_t> first_failure{INT64_MAX};
    std::vector<std::thread> workers;
    constexpr std::int64_t total = std::int64_t{1} << 32;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const std::int64_t begin = total * t / threads;
            const std::int64_t end = total * (t + 1) / threads;
            std::uint64_t local = 0;
            for (std::int64_t i = begin; i < end; ++i) {
                const auto n = static_cast<std::int32_t>(i - (std::int64_t{1} << 31));
                const float value = velmor::twenty_percent(n);
                if (!correctly_rounded(n, value) || !lines_agree(n, value) ||
                    !decimal_agrees(static_cast<std::uint32_t>(i))) {
                    if (local++ == 0) {
                        std::int64_t seen = first_failure.load();
                        while (n < seen && !first_failure.compare_exchange_weak(seen, n)) {
                        }
                    }
                }
            }
            failures += local;
        });
    }
    const std::uint64_t digit_runs_wrong = eight_digit_runs_wrong();
    for (auto& w : workers) {
        w.join();
    }
    std::printf("checked 100000000 runs of eight digits: %llu wrong\n",
                static_cast<unsigned long long>(digit_runs_wrong));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("checked %lld inputs on %u threads in %.1f s: %llu wrong\n", static_cast<long long>(total), threads,
                seconds, static_cast<unsigned long long>(failures.load()));
    if (digit_runs_wrong != 0) {
        return 1;
    }
    if (failures != 0) {
        std::printf("first wrong input: %lld\n", static_cast<long long>(first_failure.load()));
        return 1;
    }
    return 0;
}
