// Runs the built program as a separate process for end-to-end tests: in a
// fresh temporary directory, in a session of its own (no controlling
// terminal unless a test gives it a pseudo-terminal), with a time-out, a
// bound on the size of any file it writes and no core dump. The program to run comes from
// VELMOR_PROGRAM; VELMOR_RUNNER optionally names a command that runs it
// (such as wine for the Windows build).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmor::e2e {

// The program under test and the command that runs it, if any.
std::string program();
std::optional<std::string> runner();
bool under_runner();

// The program's messages as the program under test ends them: the expected
// text is written with LF, which the Windows build (the one run by a
// runner) ends with CR LF.
std::string message_lines(const std::string& text);

class TempDir {
public:
    TempDir();
    // Under `parent` instead of the system's temporary directory (a file
    // system of a given kind).
    explicit TempDir(const std::filesystem::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The bytes of a file in the directory ("" when it is missing).
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

struct Limits {
    rlim_t file_size = 8 << 20;           // RLIMIT_FSIZE: no file may grow past this
    std::optional<rlim_t> address_space;  // RLIMIT_AS
    bool ignore_sigxfsz = false;
};

// broken_pipe (standard output only): a pipe whose read end is closed before
// the program starts, as when the reader of a pipeline has gone. A pipe for
// standard output or error is read by the test (see PipeReader).
enum class Stream { pipe, closed, file, broken_pipe };

// How the test reads a standard output or error pipe: from `delay` after
// the start, `piece` bytes at a time with `pause` after each, as a slow
// reader of a pipeline does. Each piece is also appended to the file
// `append_to`, if named, as tee -a does. Result::out or err has all of it.
struct PipeReader {
    std::chrono::milliseconds delay{0};
    std::size_t piece = 65536;
    std::chrono::milliseconds pause{0};
    std::filesystem::path append_to;
    std::size_t append_limit = 8 << 20;  // the most appended, as a file-size limit would
    // The program's end of the pipe set non-blocking (O_NONBLOCK), as a
    // parent may leave it.
    bool nonblocking = false;
    // When valid, the reader starts only once it is ready (after `delay`):
    // the test decides when, after the event it waits for.
    std::shared_future<void> start;
    // The pipe's capacity (F_SETPIPE_SZ), 0 for the system's.
    int capacity = 0;
    // Once the program has written to the pipe and before the first read
    // (the report has begun, so the capture is over), `write_bytes` go into
    // the file `write_over` at `write_at`, as another program writing over
    // velmor.txt while the report runs; the file is emptied first with
    // `empty_first`. With `after_tick`, only once the coarse clock that
    // stamps a file's times has moved past the file's last change, so that
    // the write moves them whatever the kernel's time stamps.
    std::filesystem::path write_over;
    off_t write_at = 0;
    std::string write_bytes;
    bool empty_first = false;
    bool after_tick = false;
};

struct Options {
    std::string input;  // written to standard input, which is then closed
    Stream input_kind = Stream::pipe;
    // With Stream::file, the file standard input reads (relative to the
    // directory); /dev/null when empty.
    std::string input_path;
    Stream output_kind = Stream::file;  // file: "stdout" in the directory
    PipeReader output_reader;           // with Stream::pipe
    std::string output_path;            // with Stream::file, another path (such as /dev/full)
    Stream error_kind = Stream::file;   // file: "stderr" in the directory
    PipeReader error_reader;            // with Stream::pipe
    std::string error_path;             // with Stream::file, another path (such as "velmor.txt")
    // Standard output and error files opened for appending, as the shell's
    // >> does, instead of emptied as > does.
    bool append = false;
    // Standard input's pipe set non-blocking (O_NONBLOCK), as a parent may
    // leave it.
    bool nonblocking_input = false;
    std::vector<std::string> args;
    Limits limits;
    std::chrono::milliseconds timeout{20000};
    // A pseudo-terminal slave to make the controlling terminal (-1: none).
    int terminal = -1;
    // Standard input from the terminal instead of the pipe.
    bool input_from_terminal = false;
    // Standard error to the terminal instead of the "stderr" file.
    bool error_to_terminal = false;
    // Start the program in a process group of its own that is not the
    // terminal's foreground group, as a shell starts a background job.
    bool background_job = false;
    // Start the program as a shell with job control starts a foreground
    // job: in a process group of its own, made the terminal's foreground
    // group by a parent in the same session (so that a stop signal really
    // stops it). The parent takes the terminal back when the job stops and
    // gives it back on Process::continue_job.
    bool job_control = false;
    // Another program to run instead, directly, without the runner.
    std::string program;
    // SIGPIPE ignored in the program, as a parent may leave it; a write to
    // a broken pipe then fails with EPIPE instead of ending the program.
    bool ignore_sigpipe = false;
    // Words run in front of the program (and of VELMOR_RUNNER), such as a
    // tracer and its options.
    std::vector<std::string> wrapper;
};

struct Result {
    bool exited = false;
    int status = -1;  // exit status, when exited
    int signal = 0;   // terminating signal, when killed
    bool timed_out = false;
    std::string out;
    std::string err;
};

std::string describe(const Result& result);

// A started program. Standard input stays open until close_input().
class Process {
public:
    Process(const TempDir& dir, const Options& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void send(const std::string& bytes);
    void close_input();
    pid_t pid() const { return pid_; }
    // With job_control: the program's process id (its process group).
    pid_t job();
    // With job_control: true once the job has stopped, false when it has
    // not within the time-out.
    bool job_stopped();
    enum class Where { foreground, background };
    // With job_control: sends the stopped job SIGCONT, as fg or bg do.
    void continue_job(Where where);
    // Whether the standard output (1) or error (2) pipe that the test reads
    // holds all but the last page of its capacity, its reader not started
    // yet: the program's writes to it are about to be refused.
    bool pipe_full(int stream) const;
    // Waits for the end (killing the process group at the time-out) and
    // collects the standard output and error files.
    Result wait();

private:
    void kill_all();
    void finish_readers();

    const TempDir& dir_;
    Options options_;
    pid_t pid_ = -1;
    int input_fd_ = -1;
    // With job_control: the job's shell reports on report_fd_ (the job's
    // process id, then a byte per stop) and takes commands on command_fd_.
    int report_fd_ = -1;
    int command_fd_ = -1;
    pid_t job_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    std::optional<Result> result_;
    // The readers of standard output and error pipes, and what they read.
    int output_read_fd_ = -1;
    int error_read_fd_ = -1;
    std::thread output_thread_;
    std::thread error_thread_;
    std::string output_read_;
    std::string error_read_;
};

// Starts the program, writes all of `options.input` while it runs, and waits.
Result run(const TempDir& dir, const Options& options);

// The process that `parent` started (its first child), or -1: the program
// itself when a wrapper runs it.
pid_t child_of(pid_t parent);

// Whether a wrapper that makes the program the first process of a PID
// namespace of its own (unshare_pid_namespace) works here: it needs root.
bool pid_namespaces_usable();
// Why it does not: what unshare says (as root in a chroot, "unshare: cannot
// change root filesystem propagation: Invalid argument"), for a skip.
std::string pid_namespaces_unusable_reason();
extern const std::vector<std::string> unshare_pid_namespace;

// The system call a process waits in, from /proc/PID/syscall: its number
// and its six arguments.
struct SystemCall {
    long number = -1;
    std::array<unsigned long, 6> args{};
};
// The call `pid` is blocked in; nothing while it runs (or is gone).
std::optional<SystemCall> blocked_in(pid_t pid);
// Whether `pid` is blocked in the system call `number` (with `args`
// matching, if given).
bool blocked_in(pid_t pid, long number, const std::function<bool(const SystemCall&)>& args = {});
// The signal sets of /proc/PID/status: ignored (SigIgn), pending for the
// thread or the process (SigPnd, ShdPnd).
bool ignores(pid_t pid, int signal);
bool pending(pid_t pid, int signal);
// How many read calls `pid` has made (/proc/PID/io).
long read_calls(pid_t pid);

// Polls `condition` until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace velmor::e2e
