/* The lean floor: velmor's job with exactly velmor's system calls and as
 * little user code as a plain C program needs. Same bytes in velmor.txt, on
 * standard output and on standard error, and the same calls in the same
 * order with the same sizes (bench/run compares the two traces, and the
 * system-call contract test runs on it too):
 *
 *   SIGXFSZ ignored and the ending signals' handler installed (guard.h);
 *   open /dev/tty (velmor's console device; closed again
 *   at the end, the floor never waits for a key), open velmor.txt for
 *   appending and lock it (flock, exclusive, not waiting, then a record
 *   lock of the whole file), fstat it and standard input, output and error
 *   (velmor refuses to empty the file when one of them is that file),
 *   ftruncate and an fstat of the file (that it holds nothing now);
 *   standard input in 4096-byte reads; each entry held whole in
 *   memory until it ends and then written in one write (4096-byte pieces
 *   for longer entries); fdatasync; the look for a change (an fstat of
 *   the file, a stat of its name); lseek to byte 0; the bytes it stored
 *   read back in 4096-byte pieces and the rest (never a read past them,
 *   none that meets the end, no byte read ahead); one write per report line
 *   and per warning; the look again; close. Like velmor, it keeps the
 *   checksum of the bytes it stores and of those it reads back
 *   (checksum.h), compares the two at the last look, and would read the
 *   file again had its times moved.
 *
 * The calls come from the same pull structure as velmor's: a read happens
 * exactly when the buffered bytes are used up and one more is needed. The
 * user code is as lean as the job allows, each shortcut exact:
 *
 * - long runs are scanned eight bytes at a time (an entry, the rest of a bad
 *   line), and a sentinel after each block ends the byte loops without a
 *   bound check;
 * - an entry that ends inside its input block is written from that block,
 *   its CR LF laid over the two bytes after it and then put back: no copy;
 * - the file is read back as it is, CR LF and all: this run wrote it, and
 *   its only CRs are those of its line ends, so dropping them as velmor's
 *   stream does would change nothing but a warning's excerpt, where the CR
 *   before the line feed is left out instead;
 * - a number's own text is its report text when it has no '+' and no
 *   leading zero; the fifth is floor_format.h's integer-only "%.6g", equal
 *   to printf's on all 2^32 inputs (ctest --preset exhaustive);
 * - an entry that runs into the end of a block is carried to the front of
 *   the buffer and parsed again after the next read.
 *
 * It skips what a floor need not do: no error recovery or messages for
 * failed calls, no key wait.
 *
 *   velmor_floor                 the program, as measured
 *   velmor_floor --record FILE   also writes its call script for velmor_replay
 */
#define _DEFAULT_SOURCE
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "checksum.h"
#include "floor_format.h"
#include "guard.h"
#include "script.h"

enum { piece = 4096, excerpt_limit = 40, carry_limit = 64, slack = 16 };

/* The six whitespace bytes, as a table: one load per byte in the scans. */
static const unsigned char space[256] = {[0x09] = 1, [0x0A] = 1, [0x0B] = 1, [0x0C] = 1, [0x0D] = 1, [0x20] = 1};
#define is_space(c) (space[(unsigned char)(c)])

/* The first whitespace byte in data[p, e), or e. Sixteen bytes at a time
 * with SSE2 (every x86-64 has it): the bytes below 0x21 come out as a bit
 * mask, and only those are looked up. Else eight at a time: a word with no
 * byte below 0x21 has no whitespace and is passed whole (the test is exact
 * for bounds up to 0x80: a byte of 0x80 or more clears its own top bit
 * through ~w); a word with one is looked at byte by byte. */
static size_t find_space(const unsigned char *data, size_t p, size_t e) {
    for (;;) {
        size_t stop;
#ifdef __SSE2__
        const __m128i low = _mm_set1_epi8(0x20);
        while (e - p >= 16) {
            const __m128i v = _mm_loadu_si128((const __m128i *)(const void *)(data + p));
            unsigned below = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, low), v));
            for (; below != 0; below &= below - 1) {
                const size_t at = p + (size_t)__builtin_ctz(below);
                if (is_space(data[at])) return at;
            }
            p += 16;
        }
        stop = e;
#else
        const uint64_t ones = 0x0101010101010101u, tops = 0x8080808080808080u;
        while (e - p >= 8) {
            uint64_t w;
            memcpy(&w, data + p, 8);
            if ((w - 0x21 * ones) & ~w & tops) break;
            p += 8;
        }
        stop = e - p >= 8 ? p + 8 : e;
#endif
        for (; p < stop; ++p) {
            if (is_space(data[p])) return p;
        }
        if (p == e) return e;
    }
}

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

#define record(op, size)                            \
    do {                                            \
        if (script_path) record_call((op), (size)); \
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

static inline void put(int fd, const void *data, size_t size, enum script_op op) {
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
/* The bytes written to the file and read back: the read-back stops where
 * this run's own bytes end, as velmor's does. */
static uint64_t stored, read_back;
static struct checksum stored_sum, read_sum;

/* One line, or a piece of one, to the file; a line's last write makes the
 * guard's end of the last whole line. */
static inline void put_file(const void *data, size_t size, int line_done) {
    put(file, data, size, op_write_file);
    checksum_add(&stored_sum, data, size);
    stored += size;
    if (line_done) atomic_store_explicit(&guard_whole, stored, memory_order_release);
}

/* ---- capture: standard input to the file ---- */

/* Room after a block for the line end laid over it and the sentinel. */
static unsigned char in[piece + slack];
static size_t in_end;
static int in_ended;

/* The next translated block of standard input (CRs dropped, 0x1A ends it
 * for good) in in[0, in_end); 0 when the input has ended. */
static size_t refill_input(void) {
    in_end = 0;
    while (!in_ended && in_end == 0) {
        const ssize_t n = get(0, in, piece, op_read_input);
        const unsigned char *stop;
        size_t size, kept, i;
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
    in[in_end] = 0; /* the sentinel: not whitespace */
    return in_end;
}

static unsigned char *entry;
static size_t entry_len, entry_cap;

/* realloc moves a large block's pages instead of copying them, so the long
 * entry costs about its own size. */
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
        put_file(p, piece, 0);
        p += piece;
        left -= piece;
    }
    entry[entry_len] = '\r';
    entry[entry_len + 1] = '\n';
    put_file(p, left + 2, 1);
}

static void capture(void) {
    size_t p = 0, e = 0;
    in[0] = 0;
    for (;;) {
        size_t start;
        for (;;) {
            while (is_space(in[p])) ++p;
            if (p < e) break;
            if (refill_input() == 0) return;
            p = 0;
            e = in_end;
        }
        start = p;
        p = find_space(in, p, e);
        if (p < e) {
            /* It ends in this block, so it is shorter than a piece: one
             * write from the block, CR LF over the separator and the byte
             * after it, which are put back. */
            const unsigned char kept0 = in[p], kept1 = in[p + 1];
            in[p] = '\r';
            in[p + 1] = '\n';
            put_file(in + start, p - start + 2, 1);
            in[p] = kept0;
            in[p + 1] = kept1;
            continue;
        }
        entry_len = 0;
        for (;;) {
            entry_append(in + start, p - start);
            if (refill_input() == 0) {
                store_entry(); /* an entry ended by the end of input is kept */
                return;
            }
            start = 0;
            e = in_end;
            p = find_space(in, 0, e);
            if (p < e) break;
        }
        entry_append(in, p);
        store_entry();
    }
}

/* ---- report: the file back to standard output ---- */

/* What is carried over from the last block (the start of an entry that
 * ran into its end), the block, the sentinel, and room for the
 * fixed-length copies of a number's text; it grows for a longer carry. */
static unsigned char *buf;
static size_t buf_room, pos, end;
static int data_ended; /* the last read of the file found the end */

/* Reads the next piece after the `carry` bytes at the front of buf, and
 * makes buf[0, end) the data from pos 0, with a 0 sentinel at buf[end].
 * As velmor's stream: 0x1A ends the data; a CR that ends a piece is held
 * back for the next one, where its line feed is, so it is left out of the
 * block, which then ends where velmor's does and the next read comes at the
 * same moment (a piece that was nothing but that CR holds no character and
 * the next one is read). A read asks for at most the stored bytes not yet
 * read, and none is made when they are all read. The CRs inside a block
 * stay. Returns 0 at the end of the data, which is not remembered; buf then
 * holds the carried bytes alone. */
static int refill(size_t carry) {
    unsigned char *at;
    int stopped = 0;
    size_t n = 0;
    if (carry + piece + slack > buf_room) {
        while (carry + piece + slack > buf_room) buf_room = buf_room ? 2 * buf_room : carry_limit + piece + slack;
        buf = realloc(buf, buf_room);
        if (!buf) {
            fputs("floor: out of memory\n", stderr);
            exit(3);
        }
    }
    at = buf + carry;
    pos = 0;
    while (n == 0 && !stopped) {
        const uint64_t left = stored - read_back;
        const size_t ask = left < piece ? (size_t)left : piece;
        ssize_t got;
        const unsigned char *stop;
        if (ask == 0) break;
        got = get(file, at, ask, op_read_file);
        if (got <= 0) break;
        n = (size_t)got;
        read_back += n;
        checksum_add(&read_sum, at, n);
        stop = memchr(at, 0x1A, n);
        if (stop) {
            n = (size_t)(stop - at);
            stopped = 1;
        }
        if (n > 0 && at[n - 1] == '\r' && read_back < stored) --n; /* its LF comes next */
    }
    end = carry + n;
    buf[end] = 0;
    data_ended = n == 0;
    return n > 0;
}

/* The excerpt: where its text is (in buf while the line ends in the block,
 * else copied here), how much of it is kept and how long the text was. */
static unsigned char excerpt_copy[excerpt_limit];
static const unsigned char *excerpt;
static size_t excerpt_len, excerpt_chars;

/* How each byte goes into the quoted excerpt: 0 as it is, 1 after a
 * backslash, 2 as \xHH. */
static unsigned char quoting[256];

static void init_quoting(void) {
    int c;
    for (c = 0; c < 256; ++c) quoting[c] = c < 0x20 || c >= 0x7F ? 2 : 0;
    quoting['"'] = quoting['\\'] = 1;
}

static void warn(uint64_t line, const char *problem, size_t problem_len) {
    static const char hex[] = "0123456789abcdef";
    char text[64 + 4 * excerpt_limit + 8];
    char *p = text;
    size_t i;
    unsigned any = 0;
    floor_copy(p, "velmor: velmor.txt line ", 24);
    p += 24;
    p = floor_line_text(p, line);
    *p++ = ':';
    *p++ = ' ';
    floor_copy(p, problem, problem_len);
    p += problem_len;
    floor_copy(p, ": \"", 3);
    p += 3;
    for (i = 0; i < excerpt_len; ++i) any |= quoting[excerpt[i]];
    if (!any) {
        floor_copy(p, excerpt, excerpt_len);
        p += excerpt_len;
    } else {
        for (i = 0; i < excerpt_len; ++i) {
            const unsigned char c = excerpt[i];
            if (quoting[c] == 0) {
                *p++ = (char)c;
            } else if (quoting[c] == 1) {
                *p++ = '\\';
                *p++ = (char)c;
            } else {
                *p++ = '\\';
                *p++ = 'x';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
            }
        }
    }
    if (excerpt_chars > excerpt_limit) {
        floor_copy(p, "...", 3);
        p += 3;
    }
    *p++ = '"';
    *p++ = '\n';
    put(2, text, (size_t)(p - text), op_write_error);
}

#define WARN(line, problem) warn(line, problem, sizeof problem - 1)

/* A bad entry: the excerpt is its line from buf[pos] up to the line feed,
 * which stays; the CR right before the line feed is not part of it (the
 * stream velmor reads through drops it). Returns 0 at the end of the data. */
static int rest_of_line(void) {
    int last_cr = 0;
    /* Most often the entry is the whole line and its CR LF is in the block:
     * the first whitespace after it tells, and the excerpt stays in buf. */
    {
        const size_t q = find_space(buf, pos, end);
        if (q + 1 < end && buf[q] == '\r' && buf[q + 1] == '\n') {
            excerpt = buf + pos;
            excerpt_chars = q - pos;
            excerpt_len = excerpt_chars < excerpt_limit ? excerpt_chars : excerpt_limit;
            pos = q + 1;
            return 1;
        }
    }
    excerpt = excerpt_copy;
    excerpt_len = excerpt_chars = 0;
    for (;;) {
        const unsigned char *lf = memchr(buf + pos, '\n', end - pos);
        const size_t n = lf ? (size_t)(lf - (buf + pos)) : end - pos;
        const size_t room = excerpt_limit - excerpt_len;
        memcpy(excerpt_copy + excerpt_len, buf + pos, n < room ? n : room);
        excerpt_len += n < room ? n : room;
        excerpt_chars += n;
        if (n > 0) last_cr = buf[pos + n - 1] == '\r';
        pos += n;
        if (lf) {
            if (last_cr && excerpt_chars-- <= excerpt_limit) --excerpt_len;
            return 1;
        }
        if (data_ended || !refill(0)) return 0;
    }
}

/* The warning for the entry at buf[start], its excerpt the rest of its
 * line; returns 0 when that ran to the end of the data. */
static int warn_line(uint64_t line, size_t start, int out_of_range) {
    int more;
    pos = start;
    more = rest_of_line();
    if (out_of_range)
        WARN(line, "out of range");
    else
        WARN(line, "not a whole number");
    return more;
}

static void report(void) {
    uint64_t line = 1;
    init_quoting();
    buf_room = carry_limit + piece + slack;
    buf = malloc(buf_room);
    if (!buf) exit(3);
    pos = end = 0;
    buf[0] = 0;
    for (;;) {
        size_t start, digits, z, q, i;
        uint64_t magnitude = 0;
        int negative;
        for (;;) {
            while (is_space(buf[pos])) {
                line += buf[pos] == '\n';
                ++pos;
            }
            if (pos < end) break;
            if (!refill(0)) return;
        }
        /* The entry, up to the first byte after its sign and digits. */
        for (;;) {
            start = q = pos;
            q += buf[q] == '-' || buf[q] == '+';
            digits = q;
            while (buf[q] == '0') ++q;
            z = q;
            while ((unsigned)(buf[q] - '0') < 10) ++q;
            if (q < end || data_ended) break;
            if (start > 0) memmove(buf, buf + start, q - start);
            refill(q - start); /* and parsed again */
        }
        if (q == digits) { /* no digit */
            if (!warn_line(line, start, 0)) return;
            continue;
        }
        negative = buf[start] == '-';
        if (q - z > 10) {
            magnitude = UINT64_MAX;
        } else {
            for (i = z; i < q; ++i) magnitude = magnitude * 10 + (uint64_t)(buf[i] - '0');
        }
        if (magnitude > (negative ? 2147483648u : 2147483647u)) {
            /* What is glued to the digits goes into the same warning. */
            if (!warn_line(line, start, 1)) return;
            continue;
        } else {
            const int32_t value = negative ? (int32_t)(0 - magnitude) : (int32_t)magnitude;
            char text[48];
            char *p;
            if (z == digits && buf[start] != '+' && magnitude != 0) {
                /* Its own text, by fixed-length copies within the room. */
                floor_copy(text, buf + start, 8);
                floor_copy(text + 8, buf + start + 8, 8);
                p = text + (q - start);
            } else {
                p = floor_int_text(text, value);
            }
            *p++ = ' ';
            *p++ = ' ';
            p = floor_real_text(p, value);
            *p++ = '\r';
            *p++ = '\n';
            put(1, text, (size_t)(p - text), op_write_output);
        }
        if (data_ended) return; /* the digits ran to the end of the data */
        pos = q;
    }
}

/* The last look's work: the checksums compared, and the stored bytes read
 * again if the file's times moved since the look after the capture. No
 * benchmark changes the file, so neither outcome is said. */
static int times_moved(const struct stat *a, const struct stat *b) {
    return a->st_mtim.tv_sec != b->st_mtim.tv_sec || a->st_mtim.tv_nsec != b->st_mtim.tv_nsec ||
           a->st_ctim.tv_sec != b->st_ctim.tv_sec || a->st_ctim.tv_nsec != b->st_ctim.tv_nsec;
}

static int bytes_unchanged(const struct stat *after_capture, const struct stat *now) {
    if (!checksum_equal(&read_sum, &stored_sum)) return 0;
    if (!times_moved(after_capture, now)) return 1;
    memset(&read_sum, 0, sizeof read_sum);
    record(op_seek_start, 0);
    if (lseek(file, 0, SEEK_SET) != 0) return 0;
    for (read_back = 0; read_back < stored;) {
        const uint64_t left = stored - read_back;
        const ssize_t got = get(file, buf, left < piece ? (size_t)left : piece, op_read_file);
        if (got <= 0) return 0;
        checksum_add(&read_sum, buf, (size_t)got);
        read_back += (uint64_t)got;
    }
    return checksum_equal(&read_sum, &stored_sum);
}

int main(int argc, char **argv) {
    struct stat file_status, input_status, after_capture;
    int console;
    if (argc == 3 && strcmp(argv[1], "--record") == 0) {
        script_path = argv[2];
    } else if (argc != 1) {
        fputs("usage: velmor_floor [--record SCRIPT]\n", stderr);
        return 2;
    }
    record(op_ignore_xfsz, 0);
    guard_ignore_xfsz();
    record(op_handlers, 0);
    guard_install();
    record(op_open_console, 0);
    console = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    record(op_open_file, 0);
    file = open("velmor.txt", O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (file < 0) {
        perror("floor: velmor.txt");
        return 1;
    }
    /* velmor locks the file against a second run or another program at once */
    (void)flock(file, LOCK_EX | LOCK_NB);
    lock_records(file);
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
    record(op_stat_file, 0);
    if (fstat(file, &file_status) == 0 && file_status.st_size != 0) {
        fputs("floor: velmor.txt could not be emptied\n", stderr);
        return 1;
    }
    guard_fd = file; /* the capture's step, as velmor registers it */
    capture();
    guard_fd = -1;
    record(op_sync, 0);
    if (fdatasync(file) != 0) {
        perror("floor: velmor.txt");
        return 1;
    }
    record(op_look, 0);
    look(file, &after_capture);
    record(op_seek_start, 0);
    if (lseek(file, 0, SEEK_SET) != 0) {
        perror("floor: lseek");
        return 1;
    }
    report();
    record(op_look, 0);
    look(file, &file_status);
    if (!bytes_unchanged(&after_capture, &file_status)) {
        fputs("floor: velmor.txt changed during the run\n", stderr);
        return 1;
    }
    record(op_close_file, 0);
    if (close(file) != 0) return 1;
    if (console >= 0) {
        record(op_close_console, 0);
        close(console);
    }
    finish_script();
    return 0;
}
