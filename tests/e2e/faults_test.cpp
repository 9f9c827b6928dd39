// Faults from outside: a number file that cannot be opened, emptied or
// written or that another program holds locked, a file-size limit, a
// standard stream that is the number file itself, standard input that
// cannot be read, standard streams that are closed, full or a pipe without
// a reader. Each failure gives one message
// naming the step, the file or stream and the reason, and status 1; the run
// still reads its input to the end (but for the number file as a standard
// stream, which is refused before anything is read or changed), and the file
// holds only whole lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

// The operating system's reason for a failure as the program words it: the
// C library's text in the native program; in the Windows build, which runs
// under Wine, Wine's text for the Windows error that stands for it.
std::string reason(int posix_error, const char* wine_text) {
    return under_runner() ? wine_text : std::strerror(posix_error);
}

TEST(Faults, NumberFileThatIsADirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir / "velmor.txt");
    dir.write("velmor.txt/kept", "x");
    const Result r = run(dir, {.input = "1 2 3\n"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, message_lines("velmor: cannot open velmor.txt: " + reason(EISDIR, "Access denied") + "\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("velmor.txt/kept"), "x");
}

TEST(Faults, NumberFileThatCannotBeEmptied) {
    // A symbolic link to a device opens, but a device has no length to cut.
    TempDir dir;
    std::filesystem::create_symlink("/dev/null", dir / "velmor.txt");
    const Result r = run(dir, {.input = "1 2\n"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, message_lines("velmor: cannot empty velmor.txt: " + reason(EINVAL, "Invalid handle") + "\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "velmor.txt"));
}

TEST(Faults, FileSizeLimitKeepsOnlyTheWholeLines) {
    // The write that meets the limit takes part of a line; the next fails
    // with EFBIG. The part is cut off again, so that no entry nobody typed
    // (the 10 of a cut-off 1016) is left in the file. With SIGXFSZ at its
    // default, as a shell leaves it, the limit must not end the program.
    std::string input;
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        input += std::to_string(1000 + i) + "\n";  // lines of 6 bytes
        lines += std::to_string(1000 + i) + "\r\n";
    }
    for (const bool ignored : {true, false}) {
        const std::string name = ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default";
        if (!ignored && under_runner()) {
            // The signal ends Wine's own process (status 153) before
            // velmor.exe sees the failed write: a Windows program has no
            // SIGXFSZ to ignore.
            continue;
        }
        TempDir dir;
        if (under_runner()) {
            // Wine starts its wineserver when none is running, and one started
            // under the file size limit dies of it. A run just before keeps one
            // running for the limited run.
            run(dir, {});
        }
        Options options{.input = input};
        options.limits.file_size = 100;
        options.limits.ignore_sigxfsz = ignored;
        const Result r = run(dir, options);
        EXPECT_TRUE(r.exited) << name << ": " << describe(r);
        EXPECT_EQ(r.status, 1) << name << ": " << describe(r);
        EXPECT_EQ(r.err, message_lines("velmor: cannot write velmor.txt: " + reason(EFBIG, "General failure") + "\n"))
            << name;
        EXPECT_EQ(dir.read("velmor.txt"), lines.substr(0, 96)) << name << ": the 16 whole lines that fitted";
        EXPECT_EQ(r.out, "") << name;
    }
}

TEST(Faults, ClosedStandardStreams) {
    const struct {
        const char* name;
        Stream in, out, err;
        int status;
        std::string file;
        std::string message;
    } cases[] = {
        // A closed standard input cannot be read: the user must hear so, as
        // from any failed read. The number file must not be read as if it
        // were standard input. (Wine makes a standard input handle of a
        // closed descriptor all the same, which fails its reads.)
        {"input", Stream::closed, Stream::file, Stream::file, 1, "",
         message_lines("velmor: cannot read standard input: " + reason(EBADF, "Invalid function") + "\n")},
        // Report lines must never land in the number file.
        {"output", Stream::pipe, Stream::closed, Stream::file, 1, "5\r\n6\r\n",
         message_lines("velmor: cannot write standard output: " + reason(EBADF, "Invalid handle") + "\n")},
        {"error", Stream::pipe, Stream::file, Stream::closed, 0, "5\r\n6\r\n", ""},
        // With two closed, the file's descriptor, moved off the first, must
        // not land on the second: the message about standard output would
        // go into the file.
        {"output and error", Stream::pipe, Stream::closed, Stream::closed, 1, "5\r\n6\r\n", ""},
    };
    for (const auto& c : cases) {
        if (under_runner() && c.out == Stream::closed && c.err == Stream::closed) {
            // Under Wine the writes to standard output then succeed: the
            // case is the POSIX build's, whose descriptors it is about.
            continue;
        }
        TempDir dir;
        const Result r = run(dir, {.input = "5 6\n", .input_kind = c.in, .output_kind = c.out, .error_kind = c.err});
        EXPECT_TRUE(r.exited) << c.name << ": " << describe(r);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << describe(r);
        EXPECT_EQ(dir.read("velmor.txt"), c.file) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
    }
}

TEST(Faults, StandardStreamThatIsTheNumberFileIsRefused) {
    if (under_runner()) {
        // Wine gives a handle made from an inherited Unix descriptor no
        // volume serial number (GetFileInformationByHandle fails on it with
        // ERROR_INVALID_HANDLE), so the Windows build cannot tell there that
        // a standard stream is the file; Windows itself gives one to every file.
        GTEST_SKIP() << "under " << *runner() << ", a standard stream redirected to a file has no volume serial number";
    }
    // Standard input would read an emptied file, losing the last run's
    // entries; standard output or error would put the report or the
    // warnings into the file while it is read back, each read adding more,
    // until the disk is full. The same file is the same file through any
    // link. Standard output and error are opened as the shell's > (emptied
    // by the shell) or >> (appended to); the program itself adds nothing,
    // but for its message when standard error is the file.
    const std::string entries = "5\r\n6\r\n";
    const auto message = [](const char* stream) {
        return message_lines(std::string("velmor: velmor.txt: ") + stream + " is this file; it was left unchanged\n");
    };
    enum Which { input, output, error, output_and_error };
    const struct {
        const char* name;
        Which which;
        const char* path;
        bool append;
        std::string file;  // the file's bytes afterwards
        std::string err;   // standard error, when it is not the file
    } cases[] = {
        {"< velmor.txt", input, "velmor.txt", false, entries, message("standard input")},
        {"< hard link", input, "hard-link", false, entries, message("standard input")},
        {"< symbolic link", input, "symbolic-link", false, entries, message("standard input")},
        {"> velmor.txt", output, "velmor.txt", false, "", message("standard output")},
        {">> velmor.txt", output, "velmor.txt", true, entries, message("standard output")},
        {">> hard link", output, "hard-link", true, entries, message("standard output")},
        {">> symbolic link", output, "symbolic-link", true, entries, message("standard output")},
        {"2> velmor.txt", error, "velmor.txt", false, message("standard error"), ""},
        {"2>> velmor.txt", error, "velmor.txt", true, entries + message("standard error"), ""},
        {"2>> symbolic link", error, "symbolic-link", true, entries + message("standard error"), ""},
        {">> velmor.txt 2>&1", output_and_error, "velmor.txt", true, entries + message("standard output"), ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("velmor.txt", entries);
        std::filesystem::create_hard_link(dir / "velmor.txt", dir / "hard-link");
        std::filesystem::create_symlink("velmor.txt", dir / "symbolic-link");
        Options options{.input = "abc 7 8\n", .append = c.append};
        // A run that feeds on its own output meets this bound at once.
        options.limits.file_size = 1 << 16;
        if (c.which == input) {
            options.input_kind = Stream::file;
            options.input_path = c.path;
        }
        if (c.which == output || c.which == output_and_error) {
            options.output_path = c.path;
        }
        if (c.which == error || c.which == output_and_error) {
            options.error_path = c.path;
        }
        const Result r = run(dir, options);
        EXPECT_TRUE(r.exited) << c.name << ": " << describe(r);
        EXPECT_EQ(r.status, 1) << c.name << ": " << describe(r);
        EXPECT_EQ(r.err, c.err) << c.name;
        if (c.which != output && c.which != output_and_error) {
            EXPECT_EQ(r.out, "") << c.name;
        }
        EXPECT_EQ(dir.read("velmor.txt"), c.file) << c.name;
    }
}

TEST(Faults, SecondRunInTheSameDirectoryIsRefused) {
    // Run A waits on its input with two entries stored. Run B, started in
    // the same directory, would empty the file under A: A's next entry would
    // land after a hole of NUL bytes, and A would report B's entries. B is
    // refused before it changes anything; A goes on untouched.
    TempDir dir;
    Options first;
    first.timeout = std::chrono::milliseconds(60000);
    Process a(dir, first);
    a.send("1 2 ");
    ASSERT_TRUE(eventually([&] { return dir.read("velmor.txt") == "1\r\n2\r\n"; }, std::chrono::milliseconds(30000)));
    // B runs in A's directory, with output files of its own.
    TempDir elsewhere;
    const Result b = run(dir, {.input = "9\n",
                               .output_path = (elsewhere / "stdout").string(),
                               .error_path = (elsewhere / "stderr").string()});
    EXPECT_TRUE(b.exited) << describe(b);
    EXPECT_EQ(b.status, 1) << describe(b);
    EXPECT_EQ(elsewhere.read("stderr"),
              message_lines("velmor: velmor.txt: in use by another program; it was left unchanged\n"));
    EXPECT_EQ(elsewhere.read("stdout"), "");
    EXPECT_EQ(dir.read("velmor.txt"), "1\r\n2\r\n");

    a.send("3\n");
    a.close_input();
    const Result r = a.wait();
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(r.out, "1  0.2\r\n2  0.4\r\n3  0.6\r\n");
    EXPECT_EQ(r.err, "");

    // Once A has ended, the file is free again.
    const Result c = run(dir, {.input = "4\n",
                               .output_path = (elsewhere / "stdout").string(),
                               .error_path = (elsewhere / "stderr").string()});
    EXPECT_EQ(c.status, 0) << describe(c);
    EXPECT_EQ(dir.read("velmor.txt"), "4\r\n");
}

TEST(Faults, FileLockedByAnotherProgramIsRefused) {
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build's sharing mode knows nothing of the Linux locks of this test";
    }
    // flock(1) and lockf(3) or fcntl(2) holders: neither is a run, and the
    // two kinds of lock do not see each other. The file stays as it is.
    const struct {
        const char* name;
        int (*lock)(int fd);
    } cases[] = {
        {"flock", [](int fd) { return flock(fd, LOCK_EX | LOCK_NB); }},
        {"lockf", [](int fd) { return lockf(fd, F_TLOCK, 0); }},
        {"fcntl read lock of one byte",
         [](int fd) {
             struct flock one{};
             one.l_type = F_RDLCK;
             one.l_whence = SEEK_SET;
             one.l_start = 2;
             one.l_len = 1;
             return fcntl(fd, F_SETLK, &one);
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("velmor.txt", "old\r\n");
        const int fd = open((dir / "velmor.txt").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(c.lock(fd), 0) << c.name << ": " << std::strerror(errno);
        const Result r = run(dir, {.input = "9\n"});
        close(fd);
        EXPECT_TRUE(r.exited && r.status == 1) << c.name << ": " << describe(r);
        EXPECT_EQ(r.err, "velmor: velmor.txt: in use by another program; it was left unchanged\n") << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(dir.read("velmor.txt"), "old\r\n") << c.name;
    }
}

TEST(Faults, StandardInputThatIsADirectoryCannotBeRead) {
    // The read fails (EISDIR; under Wine, ERROR_INVALID_FUNCTION): the
    // input ends, but not silently.
    TempDir dir;
    const Result r = run(dir, {.input_kind = Stream::file, .input_path = "."});
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, message_lines("velmor: cannot read standard input: " + reason(EISDIR, "Invalid function") + "\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("velmor.txt"), "");
}

TEST(Faults, StandardOutputOnAFullDevice) {
    TempDir dir;
    const Result r = run(dir, {.input = "5 6\n", .output_path = "/dev/full"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, message_lines("velmor: cannot write standard output: " + reason(ENOSPC, "Disk full") + "\n"));
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n");
}

TEST(Faults, HelpOnAFullDevice) {
    TempDir dir;
    const Result r = run(dir, {.output_path = "/dev/full", .args = {"--help"}});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, message_lines("velmor: cannot write standard output: " + reason(ENOSPC, "Disk full") + "\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "velmor.txt"));
}

TEST(Faults, StandardOutputToAPipeWhoseReaderHasGone) {
    // With SIGPIPE ignored, as some parents leave it, the write fails with
    // EPIPE and is reported like any other failure of standard output.
    TempDir dir;
    const Result r = run(dir, {.input = "5 6\n", .output_kind = Stream::broken_pipe, .ignore_sigpipe = true});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err,
              message_lines("velmor: cannot write standard output: " + reason(EPIPE, "Pipe not connected") + "\n"));
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n");
}

TEST(Faults, DefaultSigpipeEndsTheRunWithTheFileWhole) {
    if (under_runner()) {
        GTEST_SKIP() << "no SIGPIPE reaches a program run by " << *runner();
    }
    // As with other command-line tools, a pipeline whose reader has gone
    // ends the program by the signal; the number file is complete by then,
    // since the report starts only after the capture.
    TempDir dir;
    const Result r = run(dir, {.input = "5 6\n", .output_kind = Stream::broken_pipe});
    EXPECT_FALSE(r.exited) << describe(r);
    EXPECT_EQ(r.signal, SIGPIPE) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n");
}

}  // namespace
}  // namespace velmor::e2e
