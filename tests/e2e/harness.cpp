// Process control for the end-to-end tests; see harness.hpp.
#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace velmor::e2e {

namespace {

// A program that has gone away must not kill the test with SIGPIPE.
const bool sigpipe_ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

[[noreturn]] void child_fail(const char* what) {
    const int saved = errno;
    std::string text = std::string("harness: ") + what + ": " + std::strerror(saved) + "\n";
    (void)!::write(2, text.data(), text.size());
    _exit(127);
}

// Opens the target of one standard stream above the standard descriptors,
// so that setting up one stream can never disturb another.
int open_high(const char* path, int flags) {
    const int fd = ::open(path, flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        child_fail(path);
    }
    const int high = fcntl(fd, F_DUPFD, 20);
    ::close(fd);
    return high;
}

// The command line, made before the fork: the child changes directory, and
// a relative program path must not be resolved against the new one.
std::vector<std::string> command_words(const Options& options) {
    std::vector<std::string> words = options.wrapper;
    if (!options.program.empty()) {
        words.push_back(std::filesystem::absolute(options.program).string());
    } else {
        if (const auto r = runner()) {
            words.push_back(*r);
        }
        words.push_back(program());
    }
    words.insert(words.end(), options.args.begin(), options.args.end());
    return words;
}

[[noreturn]] void exec_program(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    child_fail(argv[0]);
}

// The job's shell (Options::job_control): starts the program as a
// foreground job, reports its process id and each stop on `report`, and
// continues it as `command` says ('f': in the foreground, 'b': in the
// background). Ends with the job's exit status, or 128 + its signal.
[[noreturn]] void run_job_shell(std::vector<std::string>& words, int report, int command) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        child_fail("/dev/tty");
    }
    // The shell hands the terminal to the job and takes it back from the
    // background, as shells with job control do.
    std::signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job < 0) {
        child_fail("fork");
    }
    if (job == 0) {
        // Both sides set the group and the foreground, so that the program
        // starts in the foreground whichever runs first.
        setpgid(0, 0);
        tcsetpgrp(tty, getpid());
        std::signal(SIGTTOU, SIG_DFL);
        exec_program(words);
    }
    setpgid(job, job);
    tcsetpgrp(tty, job);
    (void)!::write(report, &job, sizeof job);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) {
            if (errno == EINTR) {
                continue;
            }
            child_fail("waitpid");
        }
        if (!WIFSTOPPED(status)) {
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        tcsetpgrp(tty, getpgrp());
        const char stopped = 'S';
        (void)!::write(report, &stopped, 1);
        char where = 0;
        if (::read(command, &where, 1) != 1) {
            kill(-job, SIGKILL);
            _exit(98);
        }
        if (where == 'f') {
            tcsetpgrp(tty, job);
        }
        kill(-job, SIGCONT);
    }
}

// Reads exactly `size` bytes from `fd` unless `deadline` passes first.
bool read_until(int fd, void* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The child's side of Process, between the fork and the exec: session,
// standard streams, limits, then the program.

// The ends of the pipes made before the fork that the child takes over (-1
// when there is none).
struct ChildPipes {
    int input = -1;        // the read end of standard input's pipe
    int output = -1;       // the write end of standard output's pipe
    int error = -1;        // the write end of standard error's pipe
    int broken_pipe = -1;  // the write end of a pipe nobody reads
    int report = -1;       // the job's shell: the write end of its reports
    int command = -1;      // the job's shell: the read end of its commands
};

// A session of its own, with the test's terminal (if any) as its
// controlling terminal, in the test's directory.
void enter_session(const TempDir& dir, const Options& options) {
    std::signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (setsid() < 0) {
        child_fail("setsid");
    }
    if (options.terminal >= 0 && ioctl(options.terminal, TIOCSCTTY, 0) != 0) {
        child_fail("TIOCSCTTY");
    }
    if (chdir(dir.path().c_str()) != 0) {
        child_fail("chdir");
    }
}

// Descriptors 0, 1 and 2 as the options ask (and 3 and 4 for the job's
// shell), no other descriptor open.
void place_descriptors(const TempDir& dir, const Options& options, ChildPipes pipes) {
    const std::string out_path = options.output_path.empty() ? (dir.path() / "stdout").string() : options.output_path;
    const std::string err_path = options.error_path.empty() ? (dir.path() / "stderr").string() : options.error_path;
    const int file_flags = O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC);
    int in_fd = -1;
    if (options.input_from_terminal) {
        in_fd = fcntl(options.terminal, F_DUPFD, 20);
    } else if (options.input_kind == Stream::pipe) {
        in_fd = fcntl(pipes.input, F_DUPFD, 20);
        if (options.nonblocking_input) {
            fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
        }
    } else if (options.input_kind == Stream::file) {
        in_fd = open_high(options.input_path.empty() ? "/dev/null" : options.input_path.c_str(), O_RDONLY);
    }
    const auto pipe_end = [](int fd, const PipeReader& reader) {
        const int high = fcntl(fd, F_DUPFD, 20);
        if (reader.nonblocking) {
            fcntl(high, F_SETFL, fcntl(high, F_GETFL) | O_NONBLOCK);
        }
        return high;
    };
    int out_fd = -1;
    if (options.output_kind == Stream::broken_pipe) {
        out_fd = fcntl(pipes.broken_pipe, F_DUPFD, 20);
    } else if (options.output_kind == Stream::pipe) {
        out_fd = pipe_end(pipes.output, options.output_reader);
    } else if (options.output_kind != Stream::closed) {
        out_fd = open_high(out_path.c_str(), file_flags);
    }
    int err_fd = -1;
    if (options.error_to_terminal) {
        err_fd = fcntl(options.terminal, F_DUPFD, 20);
    } else if (options.error_kind == Stream::pipe) {
        err_fd = pipe_end(pipes.error, options.error_reader);
    } else if (options.error_kind != Stream::closed) {
        err_fd = open_high(err_path.c_str(), file_flags);
    }
    const int targets[3] = {in_fd, out_fd, err_fd};
    for (int i = 0; i < 3; ++i) {
        if (targets[i] >= 0) {
            dup2(targets[i], i);
        } else {
            ::close(i);
        }
    }
    // The job's shell keeps its two pipes as 3 and 4, which the
    // program itself never gets (close-on-exec).
    unsigned first_closed = 3;
    if (options.job_control) {
        const int report = fcntl(pipes.report, F_DUPFD_CLOEXEC, 20);
        const int command = fcntl(pipes.command, F_DUPFD_CLOEXEC, 20);
        dup3(report, 3, O_CLOEXEC);
        dup3(command, 4, O_CLOEXEC);
        first_closed = 5;
    }
    syscall(SYS_close_range, first_closed, ~0U, 0U);
}

void apply_limits(const Limits& limits) {
    struct rlimit fsize{limits.file_size, limits.file_size};
    setrlimit(RLIMIT_FSIZE, &fsize);
    if (limits.address_space) {
        struct rlimit as{*limits.address_space, *limits.address_space};
        setrlimit(RLIMIT_AS, &as);
    }
    std::signal(SIGXFSZ, limits.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
    // Tests send signals that dump core by default.
    struct rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

// Options::background_job: acts as the job's shell, the program in a group
// of its own while this process's group keeps the terminal's foreground.
// Ends with the job's status, or 99 when the terminal stopped the job.
[[noreturn]] void run_background_job(std::vector<std::string>& words) {
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        exec_program(words);
    }
    setpgid(job, job);
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        kill(job, SIGKILL);
        _exit(99);  // the job was stopped by the terminal
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

[[noreturn]] void start_child(const TempDir& dir, const Options& options, ChildPipes pipes,
                              std::vector<std::string>& words) {
    enter_session(dir, options);
    place_descriptors(dir, options, pipes);
    apply_limits(options.limits);
    if (options.job_control) {
        run_job_shell(words, 3, 4);
    }
    if (options.background_job) {
        run_background_job(words);
    }
    exec_program(words);
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// PipeReader's write over a file, once the program has written to `fd`.
void write_over_file(int fd, const PipeReader& reader) {
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, 20000) < 0 && errno == EINTR) {
    }
    const std::string path = reader.write_over.string();
    struct stat file{};
    if (reader.after_tick && ::stat(path.c_str(), &file) == 0) {
        const timespec last = later(file.st_mtim, file.st_ctim) ? file.st_mtim : file.st_ctim;
        eventually([&] {
            timespec now{};
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return later(now, last);
        });
    }
    const int target = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (reader.empty_first ? O_TRUNC : 0));
    if (target >= 0) {
        const ssize_t written = ::pwrite(target, reader.write_bytes.data(), reader.write_bytes.size(), reader.write_at);
        static_cast<void>(written);
        ::close(target);
    }
}

// Reads `fd` to its end as `reader` says, into `bytes`, and closes it.
void read_pipe(int fd, const PipeReader& reader, std::string& bytes) {
    std::this_thread::sleep_for(reader.delay);
    if (reader.start.valid()) {
        reader.start.wait();
    }
    if (!reader.write_over.empty()) {
        write_over_file(fd, reader);
    }
    std::string piece(std::max<std::size_t>(reader.piece, 1), '\0');
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        const std::string got = piece.substr(0, static_cast<std::size_t>(n));
        bytes += got;
        if (!reader.append_to.empty() && bytes.size() <= reader.append_limit) {
            std::ofstream(reader.append_to, std::ios::binary | std::ios::app) << got;
        }
        std::this_thread::sleep_for(reader.pause);
    }
    ::close(fd);
}

// A pipe for a standard stream the test reads: the read end for the test,
// the write end for the child.
std::pair<int, int> stream_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    return {ends[0], ends[1]};
}

}  // namespace

std::string program() {
    const char* p = std::getenv("VELMOR_PROGRAM");
    if (p == nullptr || *p == '\0') {
        throw std::runtime_error("VELMOR_PROGRAM is not set");
    }
    return std::filesystem::absolute(p).string();
}

std::optional<std::string> runner() {
    const char* r = std::getenv("VELMOR_RUNNER");
    if (r == nullptr || *r == '\0') {
        return std::nullopt;
    }
    return std::string(r);
}

bool under_runner() { return runner().has_value(); }

std::string message_lines(const std::string& text) {
    if (!under_runner()) {
        return text;
    }
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += '\r';
        }
        lines += c;
    }
    return lines;
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
    std::string pattern = (parent / "velmor-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may leave a directory without write permission behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string describe(const Result& r) {
    std::ostringstream text;
    if (r.timed_out) {
        text << "timed out; ";
    }
    if (r.exited) {
        text << "exit status " << r.status;
    } else {
        text << "killed by signal " << r.signal;
    }
    text << "; stderr: \"" << r.err << "\"";
    return text.str();
}

Process::Process(const TempDir& dir, const Options& options) : dir_(dir), options_(options) {
    int input_pipe[2] = {-1, -1};
    if (options.input_kind == Stream::pipe && !options.input_from_terminal) {
        if (pipe2(input_pipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    int broken_pipe = -1;
    if (options.output_kind == Stream::broken_pipe) {
        int output_pipe[2];
        if (pipe2(output_pipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        ::close(output_pipe[0]);
        broken_pipe = output_pipe[1];
    }
    int report_pipe[2] = {-1, -1};
    int command_pipe[2] = {-1, -1};
    if (options.job_control && (pipe2(report_pipe, O_CLOEXEC) != 0 || pipe2(command_pipe, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe2 failed");
    }
    std::pair<int, int> output_pipe{-1, -1};
    if (options.output_kind == Stream::pipe) {
        output_pipe = stream_pipe();
        if (options.output_reader.capacity > 0) {
            fcntl(output_pipe.first, F_SETPIPE_SZ, options.output_reader.capacity);
        }
    }
    std::pair<int, int> error_pipe{-1, -1};
    if (options.error_kind == Stream::pipe && !options.error_to_terminal) {
        error_pipe = stream_pipe();
    }
    std::vector<std::string> words = command_words(options);
    deadline_ = std::chrono::steady_clock::now() + options.timeout;
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        start_child(
            dir, options,
            {input_pipe[0], output_pipe.second, error_pipe.second, broken_pipe, report_pipe[1], command_pipe[0]},
            words);
    }
    if (output_pipe.first >= 0) {
        ::close(output_pipe.second);
        output_read_fd_ = output_pipe.first;
        output_thread_ =
            std::thread(read_pipe, output_pipe.first, std::cref(options_.output_reader), std::ref(output_read_));
    }
    if (error_pipe.first >= 0) {
        ::close(error_pipe.second);
        error_read_fd_ = error_pipe.first;
        error_thread_ =
            std::thread(read_pipe, error_pipe.first, std::cref(options_.error_reader), std::ref(error_read_));
    }
    if (input_pipe[0] >= 0) {
        ::close(input_pipe[0]);
        input_fd_ = input_pipe[1];
    }
    if (broken_pipe >= 0) {
        ::close(broken_pipe);
    }
    if (options.job_control) {
        ::close(report_pipe[1]);
        ::close(command_pipe[0]);
        report_fd_ = report_pipe[0];
        command_fd_ = command_pipe[1];
    }
}

Process::~Process() {
    if (!result_) {
        kill_all();
        waitpid(pid_, nullptr, 0);
    }
    close_input();
    finish_readers();
    if (report_fd_ >= 0) {
        ::close(report_fd_);
        ::close(command_fd_);
    }
}

void Process::kill_all() {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // A job has a process group of its own.
    if (report_fd_ >= 0 && job_ < 0) {
        read_until(report_fd_, &job_, sizeof job_, std::chrono::steady_clock::now());
    }
    if (job_ > 0) {
        kill(-job_, SIGKILL);
    }
}

// The readers end at the end of their pipes: when the program and every
// process that inherited the pipe have gone.
void Process::finish_readers() {
    if (output_thread_.joinable()) {
        output_thread_.join();
    }
    if (error_thread_.joinable()) {
        error_thread_.join();
    }
}

pid_t Process::job() {
    if (job_ < 0 && report_fd_ >= 0 && !read_until(report_fd_, &job_, sizeof job_, deadline_)) {
        job_ = -1;
    }
    return job_;
}

bool Process::job_stopped() {
    char report = 0;
    return job() > 0 && read_until(report_fd_, &report, 1, deadline_) && report == 'S';
}

void Process::continue_job(Where where) {
    const char command = where == Where::foreground ? 'f' : 'b';
    (void)!::write(command_fd_, &command, 1);
}

void Process::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && input_fd_ >= 0) {
        const ssize_t n = ::write(input_fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // the program has gone; its result tells why
        }
        done += static_cast<std::size_t>(n);
    }
}

void Process::close_input() {
    if (input_fd_ >= 0) {
        ::close(input_fd_);
        input_fd_ = -1;
    }
}

Result Process::wait() {
    if (result_) {
        return *result_;
    }
    Result result;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline_) {
            result.timed_out = true;
            kill_all();
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    finish_readers();
    if (options_.output_kind == Stream::pipe) {
        result.out = output_read_;
    }
    if (options_.error_kind == Stream::pipe && !options_.error_to_terminal) {
        result.err = error_read_;
    }
    if (options_.output_kind == Stream::file && options_.output_path.empty()) {
        result.out = dir_.read("stdout");
    }
    if (options_.error_kind == Stream::file && options_.error_path.empty() && !options_.error_to_terminal) {
        result.err = dir_.read("stderr");
    }
    result_ = result;
    return result;
}

Result run(const TempDir& dir, const Options& options) {
    Process process(dir, options);
    std::thread writer([&] {
        process.send(options.input);
        process.close_input();
    });
    Result result = process.wait();
    writer.join();
    return result;
}

pid_t child_of(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    long child = -1;
    children >> child;
    return static_cast<pid_t>(child);
}

const std::vector<std::string> unshare_pid_namespace = {"unshare", "-fp", "--mount-proc"};

bool pid_namespaces_usable() {
    static const bool usable = std::system("unshare -fp --mount-proc true >/dev/null 2>&1") == 0;
    return usable;
}

std::string pid_namespaces_unusable_reason() {
    std::string said;
    FILE* pipe = popen("timeout 60 unshare -fp --mount-proc true 2>&1", "r");
    if (pipe == nullptr) {
        return std::string("cannot start unshare: ") + std::strerror(errno);
    }
    char buffer[512];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        said.append(buffer, got);
    }
    const int status = pclose(pipe);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    if (said.empty()) {
        said = "unshare -fp --mount-proc true: exit status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return said;
}

bool Process::pipe_full(int stream) const {
    const int fd = stream == 1 ? output_read_fd_ : error_read_fd_;
    int unread = 0;
    const int capacity = fcntl(fd, F_GETPIPE_SZ);
    // Small writes share the pipe's pages: full may mean a little less
    // than its capacity, but never room for another page.
    return fd >= 0 && capacity > 0 && ioctl(fd, FIONREAD, &unread) == 0 && unread > capacity - 4096;
}

std::optional<SystemCall> blocked_in(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running") {
        return std::nullopt;
    }
    SystemCall call;
    try {
        call.number = std::stol(first);
        for (auto& arg : call.args) {
            std::string word;
            in >> word;
            arg = std::stoul(word, nullptr, 16);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return call;
}

bool blocked_in(pid_t pid, long number, const std::function<bool(const SystemCall&)>& args) {
    const auto call = blocked_in(pid);
    return call && call->number == number && (!args || args(*call));
}

namespace {

// A hexadecimal signal set of /proc/PID/status, with `signal` in it.
bool status_set_has(pid_t pid, const std::string& field, int signal) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            const unsigned long long set = std::stoull(line.substr(field.size() + 1), nullptr, 16);
            return ((set >> (signal - 1)) & 1U) != 0;
        }
    }
    return false;
}

}  // namespace

bool ignores(pid_t pid, int signal) { return status_set_has(pid, "SigIgn", signal); }

bool pending(pid_t pid, int signal) {
    return status_set_has(pid, "SigPnd", signal) || status_set_has(pid, "ShdPnd", signal);
}

long read_calls(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = -1;
    while (in >> name >> value) {
        if (name == "syscr:") {
            return value;
        }
    }
    return -1;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace velmor::e2e
