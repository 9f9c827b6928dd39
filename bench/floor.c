/* The system-call floor: the same job as velmor (same bytes in velmor.txt,
 * on standard output and on standard error) with only the calls that the
 * job requires and nothing else: standard input in 4096-byte reads, one
 * write of the file per entry (and one per 4096 bytes of an entry that
 * long), one lseek to rewind, the file in 4096-byte reads, one write per
 * report line or warning. The tokenizer is a plain loop and the report
 * line comes from snprintf. A CR that ends a piece of the file is held over
 * to the next piece, where velmor reads one byte ahead and gives it back, so
 * the floor makes even fewer calls. No console, no key wait, no error
 * recovery: it exists to be measured against.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { piece = 4096, excerpt_limit = 40 };

static int is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

static void put(int fd, const void *data, size_t size) {
    const char *p = data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            perror("floor: write");
            exit(1);
        }
        p += n;
        size -= (size_t)n;
    }
}

/* ---- capture: standard input to the file ---- */

static void capture(int file) {
    static unsigned char in[piece];
    static unsigned char entry[piece + 2];
    size_t len = 0;
    int in_entry = 0, ended = 0;
    while (!ended) {
        ssize_t n = read(0, in, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            unsigned char c = in[i];
            if (c == 0x0D) continue;
            if (c == 0x1A) {
                ended = 1;
                break;
            }
            if (is_space(c)) {
                if (in_entry) {
                    entry[len++] = '\r';
                    entry[len++] = '\n';
                    put(file, entry, len);
                    len = 0;
                    in_entry = 0;
                }
                continue;
            }
            in_entry = 1;
            entry[len++] = c;
            if (len == piece) {
                put(file, entry, len);
                len = 0;
            }
        }
    }
    if (in_entry) {
        entry[len++] = '\r';
        entry[len++] = '\n';
        put(file, entry, len);
    }
}

/* ---- report: the file back to standard output ---- */

enum state { skipping, after_sign, digits, rest_of_line };

struct reader {
    enum state state;
    uint64_t line, start_line;
    int negative;
    uint64_t magnitude;
    unsigned char excerpt[excerpt_limit];
    size_t excerpt_len;
    int cut;
    const char *problem; /* of the text in rest_of_line */
};

static void add_excerpt(struct reader *r, unsigned char c) {
    if (r->excerpt_len < excerpt_limit)
        r->excerpt[r->excerpt_len++] = c;
    else
        r->cut = 1;
}

static void warn(const struct reader *r, const char *problem) {
    static const char hex[] = "0123456789abcdef";
    char text[64 + 4 * excerpt_limit + 8];
    int n = snprintf(text, 64, "velmor: velmor.txt line %llu: %s: \"", (unsigned long long)r->start_line,
                     problem);
    for (size_t i = 0; i < r->excerpt_len; ++i) {
        unsigned char c = r->excerpt[i];
        if (c == '"' || c == '\\') {
            text[n++] = '\\';
            text[n++] = (char)c;
        } else if (c >= 0x20 && c < 0x7F) {
            text[n++] = (char)c;
        } else {
            text[n++] = '\\';
            text[n++] = 'x';
            text[n++] = hex[c >> 4];
            text[n++] = hex[c & 15];
        }
    }
    if (r->cut) {
        memcpy(text + n, "...", 3);
        n += 3;
    }
    text[n++] = '"';
    text[n++] = '\n';
    put(2, text, (size_t)n);
}

static void end_digits(struct reader *r) {
    const uint64_t limit = r->negative ? 2147483648u : 2147483647u;
    if (r->magnitude > limit) {
        /* The rest of the line goes with it, into one warning. */
        r->problem = "out of range";
        r->state = rest_of_line;
        return;
    }
    const int32_t value = r->negative ? (int32_t)-(int64_t)r->magnitude : (int32_t)r->magnitude;
    char text[64];
    const int n = snprintf(text, sizeof text, "%d  %.6g\r\n", value, (double)(float)((double)value / 5.0));
    put(1, text, (size_t)n);
    r->state = skipping;
}

/* One delivered character (after the CR LF translation). */
static void feed(struct reader *r, unsigned char c) {
    for (;;) {
        switch (r->state) {
        case skipping:
            if (is_space(c)) {
                if (c == '\n') ++r->line;
                return;
            }
            r->start_line = r->line;
            r->excerpt_len = 0;
            r->cut = 0;
            r->negative = 0;
            r->magnitude = 0;
            if (c == '-' || c == '+') {
                r->negative = c == '-';
                add_excerpt(r, c);
                r->state = after_sign;
                return;
            }
            r->state = after_sign;
            continue;
        case after_sign:
            if (c >= '0' && c <= '9') {
                r->state = digits;
                continue;
            }
            r->problem = "not a whole number";
            r->state = rest_of_line;
            continue;
        case digits:
            if (c >= '0' && c <= '9') {
                if (r->magnitude < 2147483649u) r->magnitude = r->magnitude * 10 + (uint64_t)(c - '0');
                add_excerpt(r, c);
                return;
            }
            end_digits(r);
            continue;
        case rest_of_line:
            if (c == '\n') {
                warn(r, r->problem);
                r->state = skipping;
                continue;
            }
            add_excerpt(r, c);
            return;
        }
    }
}

static void finish(struct reader *r) {
    switch (r->state) {
    case skipping:
        break;
    case after_sign:
        warn(r, "not a whole number");
        break;
    case rest_of_line:
        warn(r, r->problem);
        break;
    case digits:
        end_digits(r);
        if (r->state == rest_of_line) warn(r, r->problem);
        break;
    }
}

static void report(int file) {
    static unsigned char buf[piece];
    struct reader r = {skipping, 1, 1, 0, 0, {0}, 0, 0, "not a whole number"};
    int held_cr = 0;
    for (;;) {
        ssize_t n = read(file, buf, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const unsigned char *stop = memchr(buf, 0x1A, (size_t)n);
        const ssize_t end = stop ? stop - buf : n;
        for (ssize_t i = 0; i < end; ++i) {
            const unsigned char c = buf[i];
            if (held_cr) {
                held_cr = 0;
                if (c != '\n') feed(&r, '\r');
            }
            if (c == '\r') {
                if (i + 1 < end) {
                    if (buf[i + 1] == '\n') continue;
                } else if (!stop) {
                    held_cr = 1; /* the pair may straddle two pieces */
                    continue;
                }
            }
            feed(&r, c);
        }
        if (stop) break;
    }
    if (held_cr) feed(&r, '\r');
    finish(&r);
}

int main(void) {
    const int file = open("velmor.txt", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0 || ftruncate(file, 0) != 0) {
        perror("floor: velmor.txt");
        return 1;
    }
    capture(file);
    if (lseek(file, 0, SEEK_SET) != 0) {
        perror("floor: lseek");
        return 1;
    }
    report(file);
    return close(file) == 0 ? 0 : 1;
}
