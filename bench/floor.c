/* The lean floor: velmor's job with exactly velmor's system calls and as
 * little user code as a plain C program needs. Same bytes in velmor.txt, on
 * standard output and on standard error, and the same calls in the same
 * order with the same sizes (bench/run compares the two traces, and the
 * system-call contract test runs on it too):
 *
 *   open /dev/tty (velmor's console device; closed again at the end, the
 *   floor never waits for a key), open velmor.txt, fstat it and standard
 *   input, output and error (velmor refuses to empty the file when one of
 *   them is that file), ftruncate, standard
 *   input in 4096-byte reads; each entry held whole in memory until it ends
 *   and then written in one write (4096-byte pieces for longer entries);
 *   lseek to byte 0; the file read back in 4096-byte pieces, with the
 *   one-byte look-ahead after a CR that ends a piece and the lseek that gives
 *   it back; one write per report line and per warning; close.
 *
 * The calls come from the same pull structure as velmor's: a read happens
 * exactly when the buffered bytes are used up and one more is needed. User
 * code is byte loops, the integer-only report text of floor_format.h (equal
 * to printf's "%.6g" on all 2^32 inputs, by the exhaustive check) and no
 * copying of entries. It skips what a floor need not do: no error recovery
 * or messages for failed calls, no key wait.
 *
 *   velmor_floor                 the program, as measured
 *   velmor_floor --record FILE   also writes its call script for velmor_replay
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_format.h"
#include "script.h"

enum { piece = 4096, excerpt_limit = 40 };

/* The six whitespace bytes, as a table: one load per byte in the scans. */
static const unsigned char space[256] = {[0x09] = 1, [0x0A] = 1, [0x0B] = 1, [0x0C] = 1, [0x0D] = 1, [0x20] = 1};
#define is_space(c) (space[(unsigned char)(c)])

/* ---- the calls, with the optional recording of the script ---- */

/* The script is kept in memory and written after the last call, so that
 * recording changes neither the calls nor their descriptors. */
static const char *script_path;
static uint32_t *script;
static size_t script_len, script_cap;
static uint32_t repeats;

static void push_word(uint32_t word) {
    if (script_len == script_cap) {
        script_cap = script_cap ? 2 * script_cap : 4096;
        script = realloc(script, script_cap * sizeof *script);
        if (!script) exit(3);
    }
    script[script_len++] = word;
}

static void flush_repeats(void) {
    if (repeats) push_word(script_word(op_repeat, repeats));
    repeats = 0;
}

static void record_call(enum script_op op, size_t size) {
    const uint32_t word = script_word(op, (uint32_t)size);
    if (script_len > 0 && word == script[script_len - 1] && repeats + 1 < (1u << script_size_bits)) {
        ++repeats;
        return;
    }
    flush_repeats();
    push_word(word);
}

#define record(op, size)                              \
    do {                                              \
        if (script_path) record_call((op), (size));  \
    } while (0)

static void finish_script(void) {
    FILE *f;
    if (!script_path) return;
    flush_repeats();
    f = fopen(script_path, "wb");
    if (!f || fwrite(script, sizeof *script, script_len, f) != script_len || fclose(f) != 0) {
        perror("floor: script");
        exit(1);
    }
}

static ssize_t get(int fd, void *data, size_t size, enum script_op op) {
    ssize_t n;
    record(op, size);
    do n = read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

static void put(int fd, const void *data, size_t size, enum script_op op) {
    const char *p = data;
    while (size > 0) {
        ssize_t n;
        record(op, size);
        n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            perror("floor: write");
            exit(1);
        }
        p += n;
        size -= (size_t)n;
    }
}

static int file = -1;

static void give_back(size_t count) {
    record(op_give_back, count);
    lseek(file, -(off_t)count, SEEK_CUR);
}

/* ---- capture: standard input to the file ---- */

static unsigned char in[piece];
static size_t in_pos, in_end;
static int in_ended;

/* The next translated block of standard input (CRs dropped, 0x1A ends it
 * for good); 0 when the input has ended. */
static size_t refill_input(void) {
    in_pos = in_end = 0;
    while (!in_ended && in_end == 0) {
        const ssize_t n = get(0, in, piece, op_read_input);
        const unsigned char *stop;
        size_t size, kept = 0, i;
        if (n <= 0) {
            in_ended = 1;
            break;
        }
        size = (size_t)n;
        stop = memchr(in, 0x1A, size);
        if (stop) {
            size = (size_t)(stop - in);
            in_ended = 1;
        }
        stop = memchr(in, 0x0D, size); /* most input has none */
        kept = stop ? (size_t)(stop - in) : size;
        for (i = kept; i < size; ++i) {
            if (in[i] != 0x0D) in[kept++] = in[i];
        }
        in_end = kept;
    }
    return in_end;
}

static unsigned char *entry;
static size_t entry_len, entry_cap;

static void entry_append(const unsigned char *data, size_t size) {
    if (entry_len + size + 2 > entry_cap) {
        while (entry_len + size + 2 > entry_cap) entry_cap = entry_cap ? 2 * entry_cap : piece;
        entry = realloc(entry, entry_cap);
        if (!entry) {
            fputs("floor: out of memory\n", stderr);
            exit(3);
        }
    }
    memcpy(entry + entry_len, data, size);
    entry_len += size;
}

/* velmor's pieces: every 4096 characters of the entry and its line feed
 * leave at once, the rest with the line end, LF as CR LF. The entry never
 * holds a line feed, so only the last piece is translated. */
static void store_entry(void) {
    const unsigned char *p = entry;
    size_t left = entry_len;
    while (left >= piece) {
        put(file, p, piece, op_write_file);
        p += piece;
        left -= piece;
    }
    entry[entry_len] = '\r';
    entry[entry_len + 1] = '\n';
    put(file, p, left + 2, op_write_file);
}

static void capture(void) {
    for (;;) {
        size_t p, e;
        for (;;) {
            if (in_pos == in_end && refill_input() == 0) return;
            for (p = in_pos, e = in_end; p < e && is_space(in[p]); ++p) continue;
            in_pos = p;
            if (p < e) break;
        }
        entry_len = 0;
        for (;;) {
            if (in_pos == in_end && refill_input() == 0) {
                store_entry(); /* an entry ended by the end of input is kept */
                return;
            }
            for (p = in_pos, e = in_end; p < e && !is_space(in[p]); ++p) continue;
            entry_append(in + in_pos, p - in_pos);
            in_pos = p;
            if (p < e) break;
        }
        store_entry();
    }
}

/* ---- report: the file back to standard output ---- */

static unsigned char buf[piece];
static size_t pos, end;

/* Refills the read-back buffer like velmor's stream: 0x1A ends the data
 * (the rest is given back), CR LF becomes LF, a CR that ends a piece is
 * decided by a one-byte look-ahead that is given back at once. Returns the
 * first character or -1 at the end of the data, which is not remembered. */
static int refill(void) {
    int stopped = 0;
    pos = end = 0;
    while (end == 0 && !stopped) {
        const ssize_t got = get(file, buf, piece, op_read_file);
        const unsigned char *stop;
        size_t n, kept, i;
        if (got <= 0) return -1;
        n = (size_t)got;
        stop = memchr(buf, 0x1A, n);
        if (stop) {
            give_back(n - (size_t)(stop - buf));
            n = (size_t)(stop - buf);
            stopped = 1;
        }
        stop = memchr(buf, '\r', n); /* nothing to do before the first CR */
        kept = stop ? (size_t)(stop - buf) : n;
        for (i = kept; i < n; ++i) {
            const unsigned char c = buf[i];
            if (c == '\r') {
                if (i + 1 < n) {
                    if (buf[i + 1] == '\n') continue;
                } else {
                    unsigned char next;
                    if (get(file, &next, 1, op_read_file) == 1) {
                        give_back(1);
                        if (next == '\n') continue;
                    }
                }
            }
            buf[kept++] = c;
        }
        end = kept;
    }
    return end ? buf[0] : -1;
}

#define PEEK() (pos < end ? buf[pos] : refill())

static unsigned char excerpt[excerpt_limit];
static size_t excerpt_len;
static int excerpt_cut;

static void add_excerpt(int c) {
    if (excerpt_len < excerpt_limit)
        excerpt[excerpt_len++] = (unsigned char)c;
    else
        excerpt_cut = 1;
}

static void warn(uint64_t line, const char *problem, size_t problem_len) {
    static const char hex[] = "0123456789abcdef";
    char text[64 + 4 * excerpt_limit + 8];
    char digits[20];
    char *p = text;
    int k = 20;
    size_t i;
    memcpy(p, "velmor: velmor.txt line ", 24);
    p += 24;
    do {
        digits[--k] = (char)('0' + line % 10);
        line /= 10;
    } while (line != 0);
    memcpy(p, digits + k, (size_t)(20 - k));
    p += 20 - k;
    *p++ = ':';
    *p++ = ' ';
    memcpy(p, problem, problem_len);
    p += problem_len;
    memcpy(p, ": \"", 3);
    p += 3;
    for (i = 0; i < excerpt_len; ++i) {
        const unsigned char c = excerpt[i];
        if (c == '"' || c == '\\') {
            *p++ = '\\';
            *p++ = (char)c;
        } else if (c >= 0x20 && c < 0x7F) {
            *p++ = (char)c;
        } else {
            *p++ = '\\';
            *p++ = 'x';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    if (excerpt_cut) {
        memcpy(p, "...", 3);
        p += 3;
    }
    *p++ = '"';
    *p++ = '\n';
    put(2, text, (size_t)(p - text), op_write_error);
}

#define WARN(line, problem) warn(line, problem, sizeof problem - 1)

/* A bad entry: the rest of its line, from `c` on, goes into the warning's
 * excerpt; the line feed stays. Returns it, or -1 at the end of the data. */
static int rest_of_line(int c) {
    for (; c >= 0; c = PEEK()) {
        const unsigned char *lf = memchr(buf + pos, '\n', end - pos);
        const size_t n = lf ? (size_t)(lf - (buf + pos)) : end - pos;
        const size_t room = excerpt_limit - excerpt_len;
        memcpy(excerpt + excerpt_len, buf + pos, n < room ? n : room);
        excerpt_len += n < room ? n : room;
        if (n > room) excerpt_cut = 1;
        pos += n;
        if (lf) return '\n';
    }
    return -1;
}

static void report(void) {
    uint64_t line = 1;
    for (;;) {
        uint64_t start_line, magnitude = 0;
        int negative = 0;
        int c = PEEK();
        while (c >= 0 && is_space((unsigned char)c)) {
            if (c == '\n') ++line;
            ++pos;
            c = PEEK();
        }
        if (c < 0) return;
        start_line = line;
        excerpt_len = 0;
        excerpt_cut = 0;
        if (c == '-' || c == '+') {
            negative = c == '-';
            add_excerpt(c);
            ++pos;
            c = PEEK();
        }
        if (c < '0' || c > '9') {
            c = rest_of_line(c);
            WARN(start_line, "not a whole number");
            if (c < 0) return;
            continue;
        }
        do {
            if (magnitude < 2147483649u) magnitude = magnitude * 10 + (uint64_t)(c - '0');
            add_excerpt(c);
            ++pos;
            c = PEEK();
        } while (c >= '0' && c <= '9');
        if (magnitude > (negative ? 2147483648u : 2147483647u)) {
            /* what is glued to the digits goes into the same warning */
            if (c >= 0) c = rest_of_line(c);
            WARN(start_line, "out of range");
        } else {
            const int32_t value = negative ? (int32_t)(0 - magnitude) : (int32_t)magnitude;
            char text[32];
            char *p = floor_int_text(text, value);
            *p++ = ' ';
            *p++ = ' ';
            p = floor_real_text(p, value);
            *p++ = '\r';
            *p++ = '\n';
            put(1, text, (size_t)(p - text), op_write_output);
        }
        if (c < 0) return; /* the digits ran to the end of the data */
    }
}

int main(int argc, char **argv) {
    struct stat file_status, input_status;
    int console;
    if (argc == 3 && strcmp(argv[1], "--record") == 0) {
        script_path = argv[2];
    } else if (argc != 1) {
        fputs("usage: velmor_floor [--record SCRIPT]\n", stderr);
        return 2;
    }
    record(op_open_console, 0);
    console = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    record(op_open_file, 0);
    file = open("velmor.txt", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) {
        perror("floor: velmor.txt");
        return 1;
    }
    record(op_stat_file, 0);
    if (fstat(file, &file_status) == 0) {
        for (int stream = 0; stream <= 2; ++stream) {
            record(op_stat_stream, (uint32_t)stream);
            if (fstat(stream, &input_status) == 0 && file_status.st_dev == input_status.st_dev &&
                file_status.st_ino == input_status.st_ino) {
                fputs("floor: a standard stream is velmor.txt\n", stderr);
                return 1;
            }
        }
    }
    record(op_truncate, 0);
    if (ftruncate(file, 0) != 0) {
        perror("floor: velmor.txt");
        return 1;
    }
    capture();
    record(op_seek_start, 0);
    if (lseek(file, 0, SEEK_SET) != 0) {
        perror("floor: lseek");
        return 1;
    }
    report();
    record(op_close_file, 0);
    if (close(file) != 0) return 1;
    if (console >= 0) {
        record(op_close_console, 0);
        close(console);
    }
    finish_script();
    return 0;
}
