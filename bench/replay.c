/* The system-call limit: replays a script of velmor's calls (recorded by
 * `velmor_floor --record`, whose calls bench/run checks to be velmor's) with
 * fixed bytes and no parsing or formatting at all. Same calls, same sizes,
 * same order, so its time is what the calls alone cost on this machine.
 * The script is read whole into memory before the first replayed call (a
 * few reads of its own, and about 4 bytes per call of memory).
 *
 *   velmor_replay SCRIPT
 */
#define _DEFAULT_SOURCE
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "guard.h"
#include "script.h"

enum { biggest = 1 << 16 };

static unsigned char bytes[biggest];
static int console = -1, file = -1;
static struct stat status;

static void play(uint32_t word) {
    const size_t size = script_size_of(word);
    if (size > biggest) {
        fputs("replay: call larger than its buffer\n", stderr);
        exit(1);
    }
    switch (script_op_of(word)) {
    case op_ignore_xfsz:
        guard_ignore_xfsz();
        break;
    case op_open_console:
        console = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        break;
    case op_open_file: /* and the lock velmor takes right after the open */
        file = open("velmor.txt", O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        (void)flock(file, LOCK_EX | LOCK_NB);
        lock_records(file);
        break;
    case op_stat_file:
        fstat(file, &status);
        break;
    case op_stat_stream:
        fstat((int)size, &status);
        break;
    case op_truncate:
        (void)!ftruncate(file, 0);
        break;
    case op_handlers:
        guard_install();
        break;
    case op_read_input:
        (void)!read(0, bytes, size);
        break;
    case op_write_file:
        (void)!write(file, bytes, size);
        break;
    case op_seek_start:
        lseek(file, 0, SEEK_SET);
        break;
    case op_read_file:
        (void)!read(file, bytes, size);
        break;
    case op_sync:
        (void)fdatasync(file);
        break;
    case op_write_output:
        (void)!write(1, bytes, size);
        break;
    case op_write_error:
        (void)!write(2, bytes, size);
        break;
    case op_close_file:
        close(file);
        break;
    case op_close_console:
        close(console);
        break;
    case op_repeat:
        break;
    case op_look:
        look(file, &status);
        break;
    }
}

int main(int argc, char **argv) {
    uint32_t *words = NULL;
    size_t count = 0, cap = 0, i;
    int fd;
    if (argc != 2) {
        fputs("usage: velmor_replay SCRIPT\n", stderr);
        return 2;
    }
    fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror("replay: script");
        return 1;
    }
    for (;;) {
        ssize_t n;
        if (count == cap) {
            cap = cap ? 2 * cap : biggest;
            words = realloc(words, cap * sizeof *words);
            if (!words) return 3;
        }
        n = read(fd, words + count, (cap - count) * sizeof *words);
        if (n <= 0) break;
        count += (size_t)n / sizeof *words;
    }
    close(fd);
    /* Fixed bytes: line feeds, so that the replayed file, output and error
     * at least have the size and the line count of velmor's. */
    memset(bytes, '\n', sizeof bytes);
    for (i = 0; i < count; ++i) {
        if (script_op_of(words[i]) == op_repeat) {
            uint32_t k;
            for (k = 0; k < script_size_of(words[i]); ++k) play(words[i - 1]);
        } else {
            play(words[i]);
        }
    }
    free(words);
    return 0;
}
