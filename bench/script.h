/* The system-call script that `velmor_floor --record FILE` writes and
 * `velmor_replay FILE` plays back: one 32-bit word per call, in the order the
 * calls were made, with the operation in the top five bits and its size (the
 * bytes asked or written) in the low 27. A word
 * op_repeat repeats the word before it that many more times, so that ten
 * million equal writes take one word.
 */
#ifndef VELMOR_BENCH_SCRIPT_H
#define VELMOR_BENCH_SCRIPT_H

#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>

enum script_op {
    op_ignore_xfsz = 1, /* sigaction(SIGXFSZ, SIG_IGN) */
    op_open_console,    /* open("/dev/tty"); closed at op_close_console when it opened */
    op_open_file,       /* open("velmor.txt", O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC) and its locks */
    op_stat_file,       /* fstat(file) */
    op_stat_stream,     /* fstat(size): standard input, output or error */
    op_truncate,        /* ftruncate(file, 0) */
    op_handlers,        /* guard_install (guard.h): the ending signals' handler for the whole run */
    op_read_input,      /* read(0, buffer, size) */
    op_write_file,      /* write(file, buffer, size) */
    op_seek_start,      /* lseek(file, 0, SEEK_SET) */
    op_read_file,       /* read(file, buffer, size) */
    op_sync,            /* fdatasync(file) */
    op_write_output,    /* write(1, buffer, size) */
    op_write_error,     /* write(2, buffer, size) */
    op_close_file,      /* close(file) */
    op_close_console,   /* close(console) */
    op_repeat,          /* the previous word, size more times */
    op_look             /* look (script.h): fstat(file), stat("velmor.txt") */
};

enum { script_size_bits = 27 };

/* Linux has open-file record locks; its C library shows the name only with
 * _GNU_SOURCE, which velmor's C++ compiler defines. */
#if !defined(F_OFD_SETLK) && defined(__linux__)
#define F_OFD_SETLK 37
#endif

/* velmor's locks right after the open: the flock the caller takes, then a
 * record lock for writing over the whole file (F_OFD_SETLK where there is
 * one). */
static inline void lock_records(int fd) {
    struct flock whole = {0};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    (void)fcntl(fd, F_OFD_SETLK, &whole);
#else
    (void)fcntl(fd, F_SETLK, &whole);
#endif
}

/* velmor's look for a change by another program, after the capture and
 * after the read-back: the file's fstat (into *of_file) and a stat of its
 * name. */
static inline void look(int fd, struct stat *of_file) {
    struct stat of_name;
    (void)fstat(fd, of_file);
    (void)stat("velmor.txt", &of_name);
}

static inline uint32_t script_word(enum script_op op, uint32_t size) {
    return ((uint32_t)op << script_size_bits) | size;
}
static inline enum script_op script_op_of(uint32_t word) { return (enum script_op)(word >> script_size_bits); }
static inline uint32_t script_size_of(uint32_t word) { return word & ((1u << script_size_bits) - 1); }

#endif
