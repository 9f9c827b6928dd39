// The benchmark driver behind bench/run. It generates the inputs in a
// temporary directory given by the caller and, per workload: checks that the
// lean floor leaves velmor's bytes (velmor.txt, standard output, standard
// error) and that the iostream program does the same work; runs velmor and
// the floor side by side in each round, the system-call replay and the
// iostream program in the first rounds; prints medians, the median and the
// spread of the per-round ratios, user and system time and peak RSS. Then, in separate untimed runs on smaller
// inputs: the system calls under strace (the floor's and the replay's
// sequence must be velmor's, call for call) and the instructions per entry
// under callgrind; the CPU time of a one-entry run (start-up), velmor's
// against the floor's, under perf stat when it is there. It ends with one
// table of every workload against its bounds. Every run gets its own working
// directory, no controlling terminal (setsid), a time-out and a bound on the
// size of what it writes; every large file is deleted as soon as its
// workload is done.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- options

struct Options {
    // The first four programs and tmp are required. An empty before, strace, valgrind or perf
    // means that the step depending on it is skipped, or, for perf, that CPU time comes from
    // rusage.
    std::string velmor, floor, replay, iostream, before, strace, valgrind, perf, tmp;
    std::vector<std::string> cases;  // empty: all
    // When both quick and long_run are set, quick wins, since each place that chooses between them
    // tests it first.
    bool quick = false;
    bool long_run = false;
    // Zero stands for "not given"; parse() replaces it with a default that depends on the length
    // of the run.
    int rounds = 0;
};

[[noreturn]] void usage() {
    std::fprintf(
        stderr,
        "usage: velmor_bench --velmor PATH --floor PATH --replay PATH --iostream PATH --tmp DIR\n"
        "                    [--before PATH] [--strace PATH] [--valgrind PATH] [--perf PATH]\n"
        "                    [--quick | --long] [--rounds N] [--cases numbers,words,mix,tiny,entry,startup]\n");
    // Status 2 keeps a wrong command line apart from status 1, which main() returns when a check
    // has failed.
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i onto it, so that the loop's own increment goes past
        // the value. An option at the very end has no value and ends in usage(). The text is not
        // looked at: "--tmp --quick" would make "--quick" the directory.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--velmor")
            o.velmor = value();
        else if (a == "--floor")
            o.floor = value();
        else if (a == "--replay")
            o.replay = value();
        else if (a == "--iostream")
            o.iostream = value();
        else if (a == "--before")
            o.before = fs::absolute(value()).string();
        else if (a == "--strace")
            o.strace = value();
        else if (a == "--valgrind")
            o.valgrind = value();
        else if (a == "--perf")
            o.perf = value();
        else if (a == "--long")
            o.long_run = true;
        else if (a == "--tmp")
            o.tmp = value();
        else if (a == "--quick")
            o.quick = true;
        else if (a == "--rounds")
            o.rounds = std::atoi(value().c_str());
        else if (a == "--cases") {
            // Splits at the commas: "numbers,tiny" gives two keys. The keys are not compared with
            // the known workloads, so an unknown one selects nothing, and an empty list leaves
            // cases empty, which means all.
            std::stringstream list(value());
            for (std::string c; std::getline(list, c, ',');) o.cases.push_back(c);
        } else
            usage();
    }
    if (o.velmor.empty() || o.floor.empty() || o.replay.empty() || o.iostream.empty() || o.tmp.empty()) usage();
    // run() changes into the program's own directory before execv, where a relative path would no
    // longer lead to the binary. tmp, strace, valgrind and perf stay as given, so the caller
    // passes full paths for them; execv does not search PATH.
    for (std::string* p : {&o.velmor, &o.floor, &o.replay, &o.iostream}) *p = fs::absolute(*p).string();
    // atoi gives 0 for text that is not a number, so "--rounds x" also ends up with the default:
    // 5, 15 or 11 rounds. Later code relies on at least one round, because the median of nothing
    // is undefined.
    if (o.rounds <= 0) o.rounds = o.quick ? 5 : o.long_run ? 15 : 11;
    return o;
}

// ---------------------------------------------------------------- machine

std::string first_field(const char* path, const char* key) {
    // A file that cannot be opened fails the first getline, so the function falls through to
    // "unknown" like a file without the key.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The key has to stand at the start of the line, and the first such line with a colon
        // decides. "MemTotal:   16384 kB" gives "16384 kB"; for "model name" it is the first CPU's
        // entry that is returned.
        if (line.rfind(key, 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                auto v = line.substr(colon + 1);
                // For a value of blanks alone find_first_not_of returns npos, and the erase then
                // empties the string.
                v.erase(0, v.find_first_not_of(" \t"));
                return v;
            }
        }
    }
    return "unknown";
}

void print_machine(const Options& o) {
    utsname u{};
    uname(&u);
    // atol stops at the blank before "kB" and yields 0 for "unknown", so a system without this
    // file prints 0.0 GiB.
    const long mem_kib = std::atol(first_field("/proc/meminfo", "MemTotal").c_str());
    // The zeros are what gets printed if getloadavg fails, since its result is not looked at.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("machine: %ld CPUs (nproc), %s, %.1f GiB memory, %s %s, compiler %s, load %.1f\n",
                sysconf(_SC_NPROCESSORS_ONLN), first_field("/proc/cpuinfo", "model name").c_str(),
                static_cast<double>(mem_kib) / (1024.0 * 1024.0), u.sysname, u.release, __VERSION__, load[0]);
    std::printf(
        "files in: %s; standard output of timed runs to a file, standard error to /dev/null;"
        " %d rounds of velmor and the floor side by side%s\n\n",
        o.tmp.c_str(), o.rounds,
        o.quick      ? " (--quick)"
        : o.long_run ? " (--long)"
                     : "");
}

// ---------------------------------------------------------------- inputs

// The raw output of mt19937 is fixed by the standard, so every machine
// generates the same inputs; the distributions are not, so none is used.
// Entries go 8 to a line, separated by spaces.
class Writer {
public:
    // An input that cannot be created ends the whole program with status 1, so the other methods
    // can count on an open stream.
    explicit Writer(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) {
            std::perror(path.c_str());
            std::exit(1);
        }
    }
    // Closing flushes the last buffered bytes, so the input is complete once the Writer is gone.
    // The write_ functions keep theirs local for this reason: a program started after they return
    // sees the whole file.
    ~Writer() { std::fclose(f_); }
    void entry(const char* text, std::size_t size, bool last) {
        std::fwrite(text, 1, size, f_);
        // count_ is raised before the test, so entries 8, 16, 24 and so on end a line. The last
        // entry ends one wherever it falls, which makes the file finish with a newline: 10 entries
        // give a line of 8 and a line of 2.
        std::fputc((++count_ % 8 == 0 || last) ? '\n' : ' ', f_);
    }
    // Writing through this stream bypasses count_ and the separators; write_one_entry() needs that
    // to build one entry from many blocks.
    std::FILE* file() { return f_; }

private:
    std::FILE* f_;
    std::uint64_t count_ = 0;
};

// Reads the 32 bits as a signed number, so 4294967295 becomes "-1" and about half of the entries
// are negative. The longest text, "-2147483648", has 11 characters and fits the 16 with its
// terminator. The returned length leaves the terminator out.
std::size_t number_text(char* text, std::uint32_t r) {
    return static_cast<std::size_t>(std::snprintf(text, 16, "%d", static_cast<std::int32_t>(r)));
}

// The length is 3 to 7 and letter k is taken from the bits at 3 + 4k upwards; the last possible
// shift is 27, still inside 32 bits. With r = 8 the length is 3 + 3 = 6 and the word is "baaaaa".
// No terminator is written, so the caller must use the returned length.
std::size_t word_text(char* text, std::uint32_t r) {
    const std::size_t len = 3 + r % 5;
    for (std::size_t k = 0; k < len; ++k) text[k] = static_cast<char>('a' + (r >> (3 + 4 * k)) % 26);
    return len;
}

// 10 to 12 digits, at least 2147483648 in magnitude, either sign.
std::size_t out_of_range_text(char* text, std::uint32_t r, std::uint32_t s) {
    // r and the low 8 bits of s form a 40-bit number. The modulus caps the sum at 2147483648 +
    // 997852516350 = 999999999998, which is still 12 digits.
    const std::uint64_t magnitude = 2147483648ULL + (static_cast<std::uint64_t>(r) << 8 | (s & 0xFF)) % 997852516351ULL;
    // The sign comes from bit 8 of s, the first one the magnitude has not used. With the sign and
    // the terminator the text needs at most 14 bytes.
    return static_cast<std::size_t>(
        std::snprintf(text, 24, "%s%llu", (s >> 8) % 2 ? "-" : "", static_cast<unsigned long long>(magnitude)));
}

void write_numbers(const std::string& path, std::uint64_t count) {
    // The seed is fixed, so a smaller count yields the first entries of a larger one: the traced
    // and counted inputs are the beginning of what the timed run reads. Changing the seed or the
    // number of draws per entry changes the input for all later comparisons.
    std::mt19937 gen(20240601);
    Writer w(path);
    char text[16];
    // number_text() fills text while the arguments are evaluated, before entry() reads it through
    // the pointer. A count of 0 leaves an empty file.
    for (std::uint64_t i = 0; i < count; ++i) w.entry(text, number_text(text, gen()), i + 1 == count);
}

void write_words(const std::string& path, std::uint64_t count) {
    std::mt19937 gen(20240602);
    Writer w(path);
    char text[16];
    for (std::uint64_t i = 0; i < count; ++i) w.entry(text, word_text(text, gen()), i + 1 == count);
}

// 70% numbers, 20% words, 10% out-of-range numbers, shuffled.
void write_mix(const std::string& path, std::uint64_t count) {
    std::mt19937 gen(20240604);
    Writer w(path);
    char text[32];
    for (std::uint64_t i = 0; i < count; ++i) {
        // The kind is drawn before the value, in two statements, so the order of the draws is
        // fixed. Kinds 0 to 6 are numbers, 7 and 8 words, 9 out of range; the last draws a third
        // value for the low bits and the sign. The shares therefore hold on average, not exactly.
        const std::uint32_t kind = gen() % 10;
        const std::uint32_t r = gen();
        const std::size_t n = kind < 7   ? number_text(text, r)
                              : kind < 9 ? word_text(text, r)
                                         : out_of_range_text(text, r, gen());
        w.entry(text, n, i + 1 == count);
    }
}

void write_tiny(const std::string& path, std::uint64_t count) {
    Writer w(path);
    // Each entry takes two bytes, the digit and its separator, so a full line is 16 bytes and the
    // file has 2 x count bytes.
    for (std::uint64_t i = 0; i < count; ++i) w.entry("1", 1, i + 1 == count);
}

// Writes size letters without any separator between them and one newline, so the file is size + 1
// bytes long and the program has to treat it as a single entry.
void write_one_entry(const std::string& path, std::uint64_t size) {
    Writer w(path);
    std::vector<char> block(1 << 16);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    // The last round writes just what is left: 100,000,000 bytes are 1,525 whole blocks of 65,536
    // and one piece of 57,600.
    for (std::uint64_t left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        std::fwrite(block.data(), 1, n, w.file());
        left -= n;
    }
    std::fputc('\n', w.file());
}

// ---------------------------------------------------------------- runs

struct RunResult {
    // All three in seconds. wall includes fork, exec and the wait; user and sys are what the
    // kernel charged to the child.
    double wall = 0, user = 0, sys = 0;
    long maxrss_kib = 0;
    int status = 0;  // exit status, or 128 + signal
};

// The process that on_alarm() may kill, 0 while none is running. run() sets it and clears it
// again, and as a signal handler reads it, it has to be a volatile sig_atomic_t.
volatile sig_atomic_t running_child = 0;

extern "C" void on_alarm(int) {
    // The test for a positive number matters: kill() with 0 would reach the harness's own process
    // group, and with -1 every process it may signal. The killed child is still collected by the
    // wait in run(), with status 128 + 9 = 137.
    if (running_child > 0) kill(running_child, SIGKILL);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs `argv` in `dir` with standard input from `in` and output to the given
// paths, without a controlling terminal, with a time-out and a size bound.
RunResult run(const std::vector<std::string>& argv, const fs::path& dir, const std::string& in, const std::string& out,
              const std::string& err, unsigned timeout_s = 900) {
    // A velmor.txt left by an earlier run would change the work, and could pass for the result of
    // a run that wrote none. If there is no file, nothing happens.
    fs::remove(dir / "velmor.txt");
    // The files are opened before the fork, so relative names refer to the harness's directory and
    // an error is reported here. O_CLOEXEC closes these descriptors at exec; the copies made by
    // dup2 do not carry the flag and stay open as 0, 1 and 2.
    const int in_fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) {
        std::perror("velmor_bench: open");
        std::exit(1);
    }
    // The pointers lead into the strings of argv, which outlives the exec. The array is built
    // before the clock starts and before the fork, so the child has nothing to allocate.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    timespec start{}, stop{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        // A fresh child leads no process group, which setsid requires. In a new session without a
        // terminal, an open of /dev/tty fails the same way whether the harness was started from a
        // terminal or not.
        setsid();
        // 4 GiB as both the soft and the hard limit, so the program cannot raise it again. The
        // shift is done in rlim_t because the result does not fit an int.
        const rlimit fsize{rlim_t{4} << 30, rlim_t{4} << 30};
        setrlimit(RLIMIT_FSIZE, &fsize);
        // 126 and 127 follow the shell's custom for "could not be started" and "not found". _exit
        // is used because exit would flush the harness's copied stdio buffers a second time.
        if (chdir(dir.c_str()) != 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    // Set before the alarm is armed, so that the handler knows which process to kill.
    running_child = pid;
    alarm(timeout_s);
    int status = 0;
    rusage usage{};
    // The alarm interrupts the wait with EINTR, and the next turn collects the child that the
    // handler has killed. wait4 rather than waitpid, since it also hands back the resource usage
    // of this one child instead of a total over all children so far.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The alarm is cancelled first and the number cleared after it: once the child is collected
    // its number may be given to another process, which a late alarm must not hit.
    alarm(0);
    running_child = 0;
    clock_gettime(CLOCK_MONOTONIC, &stop);
    close(in_fd);
    close(out_fd);
    close(err_fd);

    RunResult r;
    // The difference of the nanoseconds may be negative and the sum still comes out right: from
    // 1.9 s to 2.1 s it is 1 - 0.8 = 0.2.
    r.wall = static_cast<double>(stop.tv_sec - start.tv_sec) + static_cast<double>(stop.tv_nsec - start.tv_nsec) / 1e9;
    r.user = seconds(usage.ru_utime);
    r.sys = seconds(usage.ru_stime);
    r.maxrss_kib = usage.ru_maxrss;
    // A program ended by SIGKILL reports 137. Callers test for 0, so a signal, a time-out and a
    // failed exec all count as a failed run.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    // A missing file equals nothing, not even another missing one, so a check cannot pass because
    // both programs failed to write. Two empty files are equal.
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        // Both reads ask for the same size, so a different count means that one file ended sooner.
        // For 70,000 bytes the reads give 65,536, then 4,464, then 0, and only that last one
        // answers true.
        if (fa.gcount() != fb.gcount()) return false;
        if (fa.gcount() == 0) return true;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0) return false;
    }
}

std::uint64_t size_of(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    // A missing file counts as 0 bytes, the same as an empty one, and nothing is thrown.
    return ec ? 0 : n;
}

std::uint64_t lines_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::uint64_t n = 0;
    std::vector<char> b(1 << 16);
    // The last read usually gets less than a full block and reports failure, yet its bytes are
    // there; the test of gcount keeps them from being lost. Text after the last newline is not
    // counted as a line.
    while (f.read(b.data(), static_cast<std::streamsize>(b.size())) || f.gcount() > 0) {
        n += static_cast<std::uint64_t>(std::count(b.data(), b.data() + f.gcount(), '\n'));
    }
    return n;
}

// Takes a copy to sort, because the callers' vectors are in the order of the rounds. At least one
// value is required. For an even number it is the mean of the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string size_text(std::uint64_t bytes) {
    char t[32];
    // Decimal units, not powers of two, to match the input sizes set in main(): 100,000,000 bytes
    // read "100.0 MB".
    if (bytes >= 1000000)
        std::snprintf(t, sizeof t, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(t, sizeof t, "%.1f kB", static_cast<double>(bytes) / 1e3);
    return t;
}

std::string count_text(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: in "1234567" before
        // positions 1 and 4, giving 1,234,567. The test of i keeps "123456" from starting with
        // one.
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

// ---------------------------------------------------------------- programs

struct Program {
    std::string name;
    // The first element is the binary, which run() hands to execv; the tools put their own
    // arguments in front of the whole list.
    std::vector<std::string> argv;
    // The working directory during a run. The program's velmor.txt appears here, and apart from
    // the others', so that the results can be compared afterwards.
    fs::path dir;
};

// A velmor built from an earlier commit (--before) comes last, when given.
enum { velmor_at, floor_at, replay_at, iostream_at, before_at };

// The timed rounds of the replay and the iostream program.
constexpr int reference_rounds = 3;

struct Workload {
    std::string key, title;
    // Called with a path and one of the three sizes below; it must write the same bytes for the
    // same size each time.
    std::function<void(const std::string&, std::uint64_t)> generate;
    std::uint64_t count, counted, traced;  // entries (bytes for the one entry): timed, under callgrind, under strace
    bool one_entry;
    double bound;        // on velmor / floor
    double floor_bound;  // on the floor's instructions per entry (per byte for the one entry)
};

struct Outcome {
    std::string key, title;
    // Zero means "not measured" in the fields that some workloads leave out, such as the memory
    // ratio; summary() tests for it and prints a dash or skips the row.
    double ratio = 0, spread_low = 0, spread_high = 0, bound = 0;
    double rss_ratio = 0;  // one-entry workload: peak RSS / entry size
    long velmor_rss = 0, floor_rss = 0;
    double velmor_instructions = 0, floor_instructions = 0, floor_bound = 0;  // per entry (byte), 0: not counted
    double before_ratio = 0, before_instructions = 0;                         // with --before
    long before_rss = 0;
    std::string unit = "entry";
};

// Counts failed checks and failed runs, and decides the exit status. A missed bound is printed as
// MISSED but not counted here, so speed alone does not make the harness fail.
int failures = 0;

void check(bool ok, const std::string& what) {
    // Prints and goes on, so that one run shows all failed checks and not just the first.
    std::printf("  check: %-66s %s\n", what.c_str(), ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

Outcome time_workload(const Options& o, std::vector<Program>& programs, const Workload& w, const std::string& input) {
    std::printf("%s, input %s\n", w.title.c_str(), size_text(size_of(input)).c_str());

    // One checked run of each program first: it also warms the page cache,
    // and the floor's run records the call script that the replay plays.
    const fs::path script = programs[floor_at].dir / "script";
    // The order of the programs matters: the floor writes the script before the replay, which
    // comes after it in the vector and reads that same path.
    for (std::size_t k = 0; k < programs.size(); ++k) {
        auto& p = programs[k];
        auto argv = p.argv;
        // The option goes onto a copy of the arguments, so the timed runs later do not pay for
        // recording.
        if (k == floor_at) argv.insert(argv.end(), {"--record", script.string()});
        const RunResult r = run(argv, p.dir, input, (p.dir / "out").string(), (p.dir / "err").string());
        // A failed run is counted but does not stop the workload; the comparisons below then show
        // what is different.
        if (r.status != 0) {
            std::printf("  %s exited with status %d\n", p.name.c_str(), r.status);
            ++failures;
        }
    }
    const fs::path& v = programs[velmor_at].dir;
    const fs::path& f = programs[floor_at].dir;
    const fs::path& rp = programs[replay_at].dir;
    const fs::path& io = programs[iostream_at].dir;
    check(same_bytes(v / "velmor.txt", f / "velmor.txt"), "floor: velmor.txt byte-identical to velmor's");
    check(same_bytes(v / "out", f / "out"), "floor: standard output byte-identical to velmor's");
    check(same_bytes(v / "err", f / "err"), "floor: standard error byte-identical to velmor's");
    // The contents of the replay's files are not compared, just their sizes, which show that it
    // moved as many bytes.
    check(size_of(rp / "velmor.txt") == size_of(v / "velmor.txt") && size_of(rp / "out") == size_of(v / "out") &&
              size_of(rp / "err") == size_of(v / "err"),
          "replay: velmor.txt, output and error of velmor's sizes");
    // The iostream program may word its warnings differently, so for standard error the number of
    // lines has to do.
    check(same_bytes(v / "velmor.txt", io / "velmor.txt") && same_bytes(v / "out", io / "out") &&
              lines_of(io / "err") == lines_of(v / "err"),
          "iostream: velmor's velmor.txt and output, as many warnings");
    // True only with a fifth program, since before_at is 4 and the vector holds four without
    // --before.
    if (programs.size() > before_at) {
        const fs::path& b = programs[before_at].dir;
        check(same_bytes(v / "velmor.txt", b / "velmor.txt") && same_bytes(v / "out", b / "out") &&
                  same_bytes(v / "err", b / "err"),
              "before: velmor.txt, output and error byte-identical to velmor's");
    }
    std::printf("  velmor: %s report lines, %s warnings\n", count_text(lines_of(v / "out")).c_str(),
                count_text(lines_of(v / "err")).c_str());
    // After the checks and the line counts, which read these files, and before the timed rounds,
    // so they do not take up disk space meanwhile.
    for (auto& p : programs) {
        fs::remove(p.dir / "velmor.txt");
        fs::remove(p.dir / "err");
        fs::remove(p.dir / "out");
    }

    // Each round runs velmor and the floor next to each other, the one that
    // starts taking turns, and the ratio decided by is the median of the
    // rounds' ratios: on a machine shared with others, two runs next to each
    // other meet the same load, while the load moves between rounds. The
    // replay and the iostream program only set the floor in context, so they
    // run in the first three rounds only; a --before build runs in all.
    std::vector<std::vector<RunResult>> results(programs.size());
    const std::size_t n = programs.size();
    // One call adds one result, so for velmor, the floor and a before build the index in results
    // is the round. The pairing of the ratios below depends on that. Standard error goes to
    // /dev/null here, and the files are deleted outside the time that run() measures.
    const auto timed = [&](std::size_t at) {
        auto& p = programs[at];
        results[at].push_back(run(p.argv, p.dir, input, (p.dir / "out").string(), "/dev/null"));
        fs::remove(p.dir / "velmor.txt");
        fs::remove(p.dir / "out");
    };
    for (int round = 0; round < o.rounds; ++round) {
        // Velmor starts the even rounds and the floor the odd ones, so an advantage of going first
        // or second does not fall to one side.
        const bool velmor_first = round % 2 == 0;
        timed(velmor_first ? velmor_at : floor_at);
        timed(velmor_first ? floor_at : velmor_at);
        for (std::size_t at = replay_at; at < n; ++at) {
            if (at == before_at || round < reference_rounds) {
                timed(at);
            }
        }
    }
    std::printf("  %-9s %11s %10s %10s %10s %10s %11s\n", "program", "wall median", "min", "max", "user", "system",
                "peak RSS");
    std::vector<double> medians(n);
    // Holds the highest peak over the rounds, not a median, because the memory bounds are about
    // the worst case.
    std::vector<long> rss(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<double> wall, user, sys;
        for (const auto& r : results[k]) {
            wall.push_back(r.wall);
            user.push_back(r.user);
            sys.push_back(r.sys);
            rss[k] = std::max(rss[k], r.maxrss_kib);
            if (r.status != 0) {
                std::printf("  %s exited with status %d\n", programs[k].name.c_str(), r.status);
                ++failures;
            }
        }
        // For the replay and the iostream program this is the median of at most three runs,
        // against all rounds for the others.
        medians[k] = median(wall);
        std::printf("  %-9s %9.3f s %8.3f s %8.3f s %8.3f s %8.3f s %7.2f MiB\n", programs[k].name.c_str(), medians[k],
                    *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                    median(user), median(sys), static_cast<double>(rss[k]) / 1024.0);
    }
    // The ratio of each round, velmor against the floor run in the same round.
    std::vector<double> per_round;
    // Dividing within a round cancels load that both runs met. If a busy moment doubles both times
    // of one round, 1.04 s over 1.00 s and 2.08 s over 2.00 s still give 1.04 twice.
    for (int round = 0; round < o.rounds; ++round) {
        per_round.push_back(results[velmor_at][static_cast<std::size_t>(round)].wall /
                            results[floor_at][static_cast<std::size_t>(round)].wall);
    }
    Outcome out;
    out.key = w.key;
    out.title = w.title;
    out.floor_rss = rss[floor_at];
    out.ratio = median(per_round);
    out.spread_low = *std::min_element(per_round.begin(), per_round.end());
    out.spread_high = *std::max_element(per_round.begin(), per_round.end());
    out.bound = w.bound;
    out.velmor_rss = rss[velmor_at];
    // Only the first ratio is paired by round; the others divide medians that may come from
    // different numbers of rounds, and no bound is tested on them.
    std::printf(
        "  velmor / floor = %.3f (median of the rounds; rounds %.3f .. %.3f), velmor / replay = %.3f, floor / replay = "
        "%.3f,"
        " velmor / iostream = %.3f\n",
        out.ratio, out.spread_low, out.spread_high, medians[velmor_at] / medians[replay_at],
        medians[floor_at] / medians[replay_at], medians[velmor_at] / medians[iostream_at]);
    if (w.one_entry) {
        // The peak is in KiB and the count in bytes, hence the 1024. A peak of 107,422 KiB on an
        // entry of 100,000,000 bytes gives 1.10.
        out.rss_ratio = static_cast<double>(rss[velmor_at]) * 1024.0 / static_cast<double>(w.count);
        std::printf("  velmor peak RSS = %.2f x the entry\n", out.rss_ratio);
    }
    if (programs.size() > before_at) {
        // Paired with the floor's run of the same round, like velmor's own ratio, so the two can
        // be read side by side in the summary.
        std::vector<double> before_round;
        for (int round = 0; round < o.rounds; ++round) {
            before_round.push_back(results[before_at][static_cast<std::size_t>(round)].wall /
                                   results[floor_at][static_cast<std::size_t>(round)].wall);
        }
        out.before_ratio = median(before_round);
        std::printf("  before / floor = %.3f (median of the rounds), velmor / before = %.3f\n", out.before_ratio,
                    medians[velmor_at] / medians[before_at]);
        out.before_rss = rss[before_at];
    }
    std::printf("\n");
    // Not before this point, as each timed run of the replay reads the script. The next workload
    // records its own.
    fs::remove(script);
    return out;
}

// ---------------------------------------------------------------- strace

// The calls a program makes after the dynamic loader is done: everything
// from its first sigaction (SIGXFSZ ignored) or its open of /dev/tty on,
// one normalised line per call: addresses (a handler's, the C library's
// signal return) differ from program to program and run to run, and are
// left out.
std::vector<std::string> own_calls(const fs::path& trace) {
    std::ifstream in(trace);
    std::vector<std::string> calls;
    bool started = false;
    for (std::string line; std::getline(in, line);) {
        // strace writes lines starting with "+++" for the end of a process and "---" for a signal;
        // neither is a call.
        if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
        // The loader's calls differ with the libraries a program is linked to and would break the
        // comparison. Once started is set nothing more is skipped, so a later call of any kind
        // counts.
        if (!started && line.rfind("rt_sigaction(", 0) != 0 && line.find("\"/dev/tty\"") == std::string::npos) {
            continue;
        }
        started = true;
        std::string normal;
        for (std::size_t i = 0; i < line.size();) {
            // Replaces each hexadecimal number by "0x?": "0x7f3a10" and "0x55d0" become equal.
            // Decimal descriptors, sizes and results stay and are compared.
            if (line.compare(i, 2, "0x") == 0) {
                normal += "0x?";
                for (i += 2; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
                }
            } else {
                normal += line[i++];
            }
        }
        calls.push_back(normal);
    }
    return calls;
}

struct Counts {
    // pieces and lookaheads are both reads of velmor.txt, told apart by the size asked for.
    std::uint64_t file_writes = 0, out_writes = 0, err_writes = 0, in_reads = 0, pieces = 0, lookaheads = 0, seeks = 0,
                  sigactions = 0, other = 0;
};

Counts count_calls(const std::vector<std::string>& calls) {
    Counts c;
    // A value that no descriptor in a call can equal, so before the open of velmor.txt is seen
    // nothing is put down to the file.
    long file_fd = -100;
    for (const auto& line : calls) {
        // Takes the line apart by position. In 'read(0, ""..., 65536) = 4096' the name is read, fd
        // is 0, asked is 65536 and result is 4096. asked is whatever follows the last comma before
        // the result, so it means a size only for calls whose last argument is one.
        const std::size_t paren = line.find('(');
        const std::string name = line.substr(0, paren);
        const std::size_t eq = line.rfind(" = ");
        const long result = eq == std::string::npos ? -1 : std::atol(line.c_str() + eq + 3);
        const long fd = std::atol(line.c_str() + paren + 1);
        const std::size_t last_comma = line.rfind(", ", eq);
        const long asked = last_comma == std::string::npos ? -1 : std::atol(line.c_str() + last_comma + 2);
        if (name == "openat" && line.find("\"velmor.txt\"") != std::string::npos) {
            // The open tells which descriptor is the file and is in none of the counts, so the
            // columns add up to one less than the total for one such open.
            file_fd = result;
        } else if (name == "write" && fd == file_fd) {
            ++c.file_writes;
        } else if (name == "write" && fd == 1) {
            ++c.out_writes;
        } else if (name == "write" && fd == 2) {
            ++c.err_writes;
        } else if (name == "read" && fd == 0) {
            ++c.in_reads;
        } else if (name == "read" && fd == file_fd) {
            // Decided by the size asked for and not by what came back: a long read that returns a
            // single byte is still a piece.
            ++(asked == 1 ? c.lookaheads : c.pieces);
        } else if (name == "lseek" && fd == file_fd) {
            ++c.seeks;
        } else if (name == "rt_sigaction" || name == "rt_sigprocmask") {
            ++c.sigactions;
        } else {
            ++c.other;
        }
    }
    return c;
}

void syscall_check(const Options& o, std::vector<Program>& programs, const Workload& w, const std::string& input) {
    // The replay's script, from an untraced recording run of the floor.
    auto& floor = programs[floor_at];
    // The script belongs to one input. This workload's traced input is smaller than the timed one,
    // so it needs a recording of its own before the replay can run.
    auto record = floor.argv;
    record.insert(record.end(), {"--record", (floor.dir / "script").string()});
    if (run(record, floor.dir, input, "/dev/null", "/dev/null").status != 0) ++failures;

    std::vector<std::vector<std::string>> calls;
    // Velmor, the floor and the replay, the first three of the enum, so that calls can be indexed
    // with the same names. The iostream program and a before build are not traced.
    for (std::size_t k = 0; k < replay_at + 1; ++k) {
        auto& p = programs[k];
        const fs::path trace = p.dir / "trace";
        // "-s 0" leaves the data of reads and writes out of the lines, while file names are still
        // printed whole. What is compared is therefore the calls with their descriptors, sizes and
        // results, not the bytes moved; those are checked in time_workload().
        std::vector<std::string> argv = {o.strace,
                                         "-qq",
                                         "-s",
                                         "0",
                                         "-o",
                                         trace.string(),
                                         "-e",
                                         "trace=openat,flock,fcntl,read,write,lseek,ftruncate,close,fstat,newfstatat,"
                                         "statx,fsync,fdatasync,rt_sigaction,rt_sigprocmask,poll,ppoll,pread64"};
        argv.insert(argv.end(), p.argv.begin(), p.argv.end());
        const RunResult r = run(argv, p.dir, input, "/dev/null", "/dev/null", 1800);
        // strace passes on the exit status of the program it traced, so this catches a failure of
        // either.
        if (r.status != 0) {
            std::printf("  %s under strace exited with status %d\n", p.name.c_str(), r.status);
            ++failures;
        }
        calls.push_back(own_calls(trace));
        fs::remove(trace);
        fs::remove(p.dir / "velmor.txt");
    }
    fs::remove(floor.dir / "script");
    // The table shows velmor's numbers alone; when the checks below pass, the others' are the
    // same.
    const Counts c = count_calls(calls[velmor_at]);
    std::printf("  %-27s %9s %9s %9s %9s %9s %9s %9s %9s %9s %6s\n", w.title.c_str(),
                count_text(calls[0].size()).c_str(), count_text(c.file_writes).c_str(),
                count_text(c.out_writes).c_str(), count_text(c.err_writes).c_str(), count_text(c.in_reads).c_str(),
                count_text(c.pieces).c_str(), count_text(c.lookaheads).c_str(), count_text(c.seeks).c_str(),
                count_text(c.sigactions).c_str(), count_text(c.other).c_str());
    for (std::size_t k : {static_cast<std::size_t>(floor_at), static_cast<std::size_t>(replay_at)}) {
        const auto& a = calls[velmor_at];
        const auto& b = calls[k];
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        // Both lists must be used up: a sequence that merely begins like velmor's is not the same.
        const bool same = at == a.size() && at == b.size();
        check(same, programs[k].name + ": the same " + count_text(a.size()) + " calls as velmor, in order");
        if (!same) {
            // Shows the first call that differs, counted from 1, or "(none)" for the program whose
            // list ended sooner.
            std::printf("    call %zu: velmor '%s', %s '%s'\n", at + 1, at < a.size() ? a[at].c_str() : "(none)",
                        programs[k].name.c_str(), at < b.size() ? b[at].c_str() : "(none)");
        }
    }
}

// ---------------------------------------------------------------- callgrind

std::uint64_t instructions(const Options& o, const Program& p, const std::string& input) {
    const fs::path log = p.dir / "callgrind.log";
    std::vector<std::string> argv = {o.valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                     "--log-file=" + log.string()};
    argv.insert(argv.end(), p.argv.begin(), p.argv.end());
    const RunResult r = run(argv, p.dir, input, "/dev/null", "/dev/null", 1800);
    fs::remove(p.dir / "velmor.txt");
    std::ifstream in(log);
    std::uint64_t total = 0;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("Collected : ");
        // The number starts after the 12 characters of the label, and strtoull stops at its end:
        // "Collected : 7247606" gives 7247606.
        if (at != std::string::npos) total = std::strtoull(line.c_str() + at + 12, nullptr, 10);
    }
    fs::remove(log);
    // A log without a total is a failure too, even when the program exited with 0, because a count
    // of 0 would look like a very good result.
    if (r.status != 0 || total == 0) {
        std::printf("  %s under callgrind exited with status %d\n", p.name.c_str(), r.status);
        ++failures;
    }
    return total;
}

// ---------------------------------------------------------------- start-up

// CPU time (user and system) per run of `p` on a one-entry input, over
// `runs` runs: from perf stat's task-clock when perf is given, else from the
// children's rusage (the same clock, with the harness's own few calls
// between fork and exec counted in).
double cpu_per_run(const Options& o, const Program& p, const std::string& input, int runs) {
    // JSON output (perf 6) gives the mean to the nanosecond; the CSV of
    // older versions only to 10 microseconds.
    for (const char* format : {"-j", "-x,"}) {
        // Without perf neither format is tried and the function goes straight to the rusage loop.
        if (o.perf.empty()) break;
        const fs::path stat = p.dir / "perf-stat";
        std::vector<std::string> argv = {o.perf, "stat",       format, "-o", stat.string(), "-r", std::to_string(runs),
                                         "-e",   "task-clock", "--"};
        argv.insert(argv.end(), p.argv.begin(), p.argv.end());
        const RunResult r = run(argv, p.dir, input, "/dev/null", "/dev/null");
        fs::remove(p.dir / "velmor.txt");
        std::ifstream in(stat);
        double msec = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("task-clock") == std::string::npos) continue;
            const auto value = line.find("\"counter-value\" : \"");
            // In JSON the number follows the 19 characters of the key and its quotes; in the CSV
            // form the line begins with it. JSON from which no number can be read leaves msec at
            // 0, and the next format is tried.
            msec = std::atof(line.c_str() + (value == std::string::npos ? 0 : value + 19));
        }
        fs::remove(stat);
        // task-clock is in milliseconds, the caller expects seconds. If perf fails or gives no
        // value, the loop goes on and ends in the fallback, without counting a failure.
        if (r.status == 0 && msec > 0) return msec / 1000.0;
    }
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        // run() deletes the previous velmor.txt itself, so just the last one is left to remove
        // after the loop.
        const RunResult r = run(p.argv, p.dir, input, "/dev/null", "/dev/null");
        if (r.status != 0) ++failures;
        total += r.user + r.sys;
    }
    fs::remove(p.dir / "velmor.txt");
    return total / runs;
}

// The one-entry run, velmor against the floor, in alternating blocks.
Outcome startup(const Options& o, const std::vector<Program>& programs, const std::string& input) {
    const int blocks = o.quick ? 3 : o.long_run ? 7 : 5;
    const int runs = o.quick ? 100 : 300;
    {
        // The braces close the stream, which puts the entry into the file before the first program
        // opens it.
        std::ofstream f(input, std::ios::binary);
        f << "150\n";
    }
    std::printf("start-up: one entry (\"150\"), CPU per run (%s), %d alternating blocks of %d runs\n",
                o.perf.empty() ? "user + system from rusage" : "perf stat -e task-clock", blocks, runs);
    std::vector<double> v, f, ratio;
    for (int b = 0; b < blocks; ++b) {
        const bool velmor_first = b % 2 == 0;
        double tv = 0, tf = 0;
        // The order changes from block to block, as in the timed rounds. The floor's call stands
        // between the two tests, so each program is measured once per block.
        if (velmor_first) tv = cpu_per_run(o, programs[velmor_at], input, runs);
        tf = cpu_per_run(o, programs[floor_at], input, runs);
        if (!velmor_first) tv = cpu_per_run(o, programs[velmor_at], input, runs);
        v.push_back(tv);
        f.push_back(tf);
        // Each ratio comes from the two halves of one block, which ran close together; the result
        // is the median of these.
        ratio.push_back(tv / tf);
        std::printf("  block %d: velmor %.3f ms, floor %.3f ms, ratio %.3f\n", b + 1, tv * 1e3, tf * 1e3, tv / tf);
    }
    Outcome out;
    out.key = "startup";
    out.title = "one-entry run (CPU per run)";
    out.ratio = median(ratio);
    out.spread_low = *std::min_element(ratio.begin(), ratio.end());
    out.spread_high = *std::max_element(ratio.begin(), ratio.end());
    out.bound = 1.10;
    // floor_bound stays 0 for start-up, which makes summary() print whole instruction counts
    // without a verdict on the floor.
    out.unit = "run";
    if (!o.valgrind.empty()) {
        // Whole runs, loader and all: what start-up costs in instructions.
        {
            std::ofstream f(input, std::ios::binary);
            f << "150\n";
        }
        out.velmor_instructions = static_cast<double>(instructions(o, programs[velmor_at], input));
        out.floor_instructions = static_cast<double>(instructions(o, programs[floor_at], input));
        std::printf("  instructions per run (callgrind): velmor %.0f, floor %.0f\n\n", out.velmor_instructions,
                    out.floor_instructions);
    }
    std::printf("  velmor %.3f ms, floor %.3f ms per run (medians): velmor / floor = %.3f (blocks %.3f .. %.3f)\n\n",
                median(v) * 1e3, median(f) * 1e3, out.ratio, out.spread_low, out.spread_high);
    fs::remove(input);
    return out;
}

// ---------------------------------------------------------------- summary

void summary(const Options& o, const std::vector<Outcome>& outcomes) {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf(
        "summary (load average %.1f %.1f %.1f on %ld CPUs; wall-time ratios are medians of the rounds'"
        " ratios, velmor and the floor next to each other in each, instructions from callgrind less the empty-input "
        "start-up)\n",
        load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  %-10s %-23s %-7s %-19s %-17s %s\n", "workload", "velmor / floor [spread]", "bound",
                "instructions velmor", "floor (bound)", "peak RSS velmor / floor");
    for (const auto& out : outcomes) {
        // Compares the full value, not the three decimals printed: a ratio of 1.0504 against 1.05
        // shows as 1.050 and is MISSED.
        const bool met = out.ratio <= out.bound;
        // The dashes stay where nothing was measured, for instance the memory of the start-up run
        // or the instructions without valgrind.
        char ratio[64], instr[32] = "-", floor_instr[48] = "-", rss[64] = "-";
        std::snprintf(ratio, sizeof ratio, "%.3f [%.3f-%.3f]", out.ratio, out.spread_low, out.spread_high);
        if (out.floor_instructions > 0) {
            // One decimal for values per entry or byte, which have a floor bound, and none for the
            // count of a whole run.
            std::snprintf(instr, sizeof instr, out.floor_bound > 0 ? "%.1f /%s" : "%.0f /%s", out.velmor_instructions,
                          out.unit.c_str());
            if (out.floor_bound > 0) {
                std::snprintf(floor_instr, sizeof floor_instr, "%.1f (%.4g) %s", out.floor_instructions,
                              out.floor_bound, out.floor_instructions <= out.floor_bound ? "met" : "MISSED");
            } else {
                std::snprintf(floor_instr, sizeof floor_instr, "%.0f", out.floor_instructions);
            }
        }
        // Only the one-entry workload sets this ratio. --quick prints it without a verdict: its
        // entry is a tenth of the size, so the program's fixed memory weighs more.
        if (out.rss_ratio > 0) {
            std::snprintf(rss, sizeof rss, "%.1f / %.1f MiB, %.2f x the entry%s", out.velmor_rss / 1024.0,
                          out.floor_rss / 1024.0, out.rss_ratio,
                          o.quick                 ? ""
                          : out.rss_ratio <= 1.10 ? " (<= 1.10 met)"
                                                  : " (<= 1.10 MISSED)");
        } else if (out.velmor_rss > 0) {
            std::snprintf(rss, sizeof rss, "%.1f / %.1f MiB", out.velmor_rss / 1024.0, out.floor_rss / 1024.0);
        }
        std::printf("  %-10s %-23s %.2f %-6s %-19s %-17s %s\n", out.key.c_str(), ratio, out.bound,
                    met ? "met" : "MISSED", instr, floor_instr, rss);
    }
    bool before = false;
    for (const auto& out : outcomes) before = before || out.before_ratio > 0;
    if (before) {
        std::printf("  before (%s): before / floor, instructions, peak RSS\n", o.before.c_str());
        for (const auto& out : outcomes) {
            // The start-up run does not measure the before build, so its ratio is 0 and it gets no
            // row.
            if (out.before_ratio <= 0) continue;
            std::printf("  %-10s %-23.3f %-6s %-19.1f %-17s %.1f MiB\n", out.key.c_str(), out.before_ratio, "",
                        out.before_instructions, "", out.before_rss / 1024.0);
        }
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    // Line by line even into a pipe or a file, so progress shows during a long run. It has to come
    // before the first output to the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction alarm_action{};
    // The flags stay 0, so without SA_RESTART an alarm makes the wait in run() return with EINTR
    // instead of going on unseen.
    alarm_action.sa_handler = on_alarm;
    sigaction(SIGALRM, &alarm_action, nullptr);

    const fs::path tmp = o.tmp;
    // time_workload() and syscall_check() build the same path from the floor's directory when they
    // record. The three have to agree, or the replay does not find its script.
    const fs::path script = tmp / "floor" / "script";
    // The order must be that of the enum, by which the other functions index this vector; a before
    // build goes last because its presence is read from the size.
    std::vector<Program> programs = {{"velmor", {o.velmor}, tmp / "velmor"},
                                     {"floor", {o.floor}, tmp / "floor"},
                                     {"replay", {o.replay, script.string()}, tmp / "replay"},
                                     {"iostream", {o.iostream}, tmp / "iostream"}};
    if (!o.before.empty()) programs.push_back({"before", {o.before}, tmp / "before"});
    for (auto& p : programs) fs::create_directories(p.dir);
    const fs::path inputs = tmp / "inputs";
    fs::create_directories(inputs);

    print_machine(o);

    // The default run decides by the instruction counts, which do not move
    // with the machine's load, and confirms with shorter timed workloads;
    // --long is the run of old (10,000,000 tiny entries), with more rounds.
    const std::uint64_t entries = o.quick ? 100000 : 1000000;
    const std::uint64_t tiny = o.quick ? 200000 : o.long_run ? 10000000 : 2000000;
    const std::uint64_t big = o.quick ? 10000000 : 100000000;
    // Entries counted and traced, whatever the run. The call-for-call check
    // needs only enough entries to cross many input blocks and read-back
    // pieces: strace stops the program at every call, and on 100,000
    // entries the check was half of a default run.
    const std::uint64_t counted = 100000;
    const std::uint64_t traced = 20000;
    // The columns after the generator are the sizes timed, counted and traced, then whether it is
    // one entry, the bound on the time ratio and the bound on the floor's instructions. For the
    // one entry the sizes are bytes: 100,000,000 timed and 10,000,000 for each of the other two.
    std::vector<Workload> all = {
        {"numbers", count_text(entries) + " random 32-bit numbers", write_numbers, entries, counted, traced, false,
         1.05, 660},
        {"words", count_text(entries) + " short words", write_words, entries, counted, traced, false, 1.05, 515},
        {"mix", count_text(entries) + " mixed: 70% numbers, 20% words, 10% out of range", write_mix, entries, counted,
         traced, false, 1.05, 645},
        {"tiny", count_text(tiny) + " entries \"1\"", write_tiny, tiny, counted, traced, false, 1.05, 435},
        {"entry", "one entry of " + size_text(big), write_one_entry, big, big / 10, big / 10, true, 1.05, 2.6},
    };
    // An empty list accepts every key. The start-up run is not in the table of workloads, so it is
    // asked for by its key on its own.
    const auto wanted = [&](const std::string& key) {
        return o.cases.empty() || std::find(o.cases.begin(), o.cases.end(), key) != o.cases.end();
    };
    std::vector<Workload> chosen;
    for (const auto& w : all) {
        if (wanted(w.key)) chosen.push_back(w);
    }
    // All inputs share this path; each is deleted before the next is written, so there is one
    // large input on disk at a time.
    const std::string input = (inputs / "input").string();

    std::vector<Outcome> outcomes;
    if (wanted("startup")) outcomes.push_back(startup(o, programs, input));
    long tiny_rss = 0;
    for (const auto& w : chosen) {
        w.generate(input, w.count);
        outcomes.push_back(time_workload(o, programs, w, input));
        // Kept for the memory check after the loop; it stays 0 when tiny was not chosen, and the
        // check is then left out.
        if (w.key == "tiny") tiny_rss = outcomes.back().velmor_rss;
        fs::remove(input);
    }
    if (tiny_rss > 0) {
        // The base for the comparison: a peak that hardly differs between 1,000 entries and
        // millions shows that memory does not grow with the input.
        write_numbers(input, 1000);
        const RunResult r = run({o.velmor}, programs[velmor_at].dir, input, "/dev/null", "/dev/null");
        fs::remove(programs[velmor_at].dir / "velmor.txt");
        fs::remove(input);
        // May be negative when the small run happened to peak higher, and then counts as met.
        const long growth = tiny_rss - r.maxrss_kib;
        std::printf(
            "memory: velmor peak RSS %ld KiB on 1,000 entries, %ld KiB on %s: growth %ld KiB"
            " (bound 1024 KiB) %s\n\n",
            r.maxrss_kib, tiny_rss, count_text(tiny).c_str(), growth, growth <= 1024 ? "met" : "MISSED");
    }

    if (!o.strace.empty()) {
        std::printf(
            "system calls (strace, separate runs, not timed; velmor's own calls from its first"
            " sigaction on; addresses left out)\n");
        std::printf("  %-27s %9s %9s %9s %9s %9s %9s %9s %9s %9s %6s\n", "input", "calls", "file wr", "stdout wr",
                    "stderr wr", "stdin rd", "file rd", "look-ahd", "lseek", "signals", "other");
        for (const auto& w : chosen) {
            // A copy with a title for the smaller size; the original still carries the timed one.
            // Inside this loop the name hides the constant above.
            Workload traced = w;
            traced.title = w.one_entry ? "one entry of " + size_text(w.traced) : count_text(w.traced) + " " + w.key;
            w.generate(input, w.traced);
            syscall_check(o, programs, traced, input);
            fs::remove(input);
        }
        std::printf(
            "  (calls: all of them, the open of velmor.txt too; signals: sigaction and sigprocmask, SIGXFSZ ignored "
            "and the handler of the ending signals installed at the start; other: the open of /dev/tty, flock, fcntl, "
            "the fstat of"
            " velmor.txt and of the standard streams, the stat of its name, ftruncate, fdatasync, close)\n\n");
    } else {
        std::printf("system calls: not compared (strace missing; apt-get install strace)\n\n");
    }

    if (!o.valgrind.empty()) {
        std::printf(
            "instructions (callgrind, separate runs on 100,000 entries of each kind and a tenth of the one entry, less "
            "a run on empty input)\n");
        // Sets the order of the values below: per[0] is velmor, per[1] the floor, per[2] iostream
        // and per[3] a before build. The replay is not counted.
        std::vector<std::size_t> counted = {velmor_at, floor_at, iostream_at};
        if (programs.size() > before_at) counted.push_back(before_at);
        std::printf("  %-27s %12s %12s %12s %12s %14s\n", "input", "velmor", "floor", "iostream",
                    counted.size() > 3 ? "before" : "", "velmor / floor");
        {
            // Opened and closed without an entry, which leaves an empty file, also when an older
            // input lay there.
            Writer empty(input);
        }
        std::vector<std::uint64_t> start_up;
        // What each program spends without any entry, loader included, in the order of counted.
        // Taking it off leaves the cost of the entries: 52,000,000 less 2,000,000 over 100,000
        // entries is 500 per entry.
        for (const std::size_t k : counted) start_up.push_back(instructions(o, programs[k], input));
        for (const auto& w : chosen) {
            w.generate(input, w.counted);
            std::vector<double> per;
            for (std::size_t k = 0; k < counted.size(); ++k) {
                // Per entry, or per byte of the one entry.
                per.push_back(static_cast<double>(instructions(o, programs[counted[k]], input) - start_up[k]) /
                              static_cast<double>(w.counted));
            }
            char before[32] = "";
            if (per.size() > 3) std::snprintf(before, sizeof before, "%12.1f", per[3]);
            std::printf(
                "  %-27s %12.1f %12.1f %12.1f %12s %14.3f   per %s; floor bound %.4g %s\n",
                (w.one_entry ? "one entry of " + size_text(w.counted) : count_text(w.counted) + " " + w.key).c_str(),
                per[0], per[1], per[2], before, per[0] / per[1], w.one_entry ? "byte" : "entry", w.floor_bound,
                per[1] <= w.floor_bound ? "met" : "MISSED");
            // Joins the counts to the timed result with the same key for the summary. The start-up
            // outcome matches no workload and keeps its figures per run.
            for (auto& out : outcomes) {
                if (out.key != w.key) continue;
                out.velmor_instructions = per[0];
                out.floor_instructions = per[1];
                out.floor_bound = w.floor_bound;
                out.unit = w.one_entry ? "byte" : "entry";
                if (per.size() > 3) out.before_instructions = per[3];
            }
            fs::remove(input);
        }
        std::printf("\n");
    } else {
        std::printf("instructions: not counted (valgrind missing; apt-get install valgrind)\n\n");
    }
    // The programs' directories stay; only the inputs are removed here.
    fs::remove_all(inputs);

    summary(o, outcomes);

    if (failures > 0) {
        std::printf("%d check(s) FAILED\n", failures);
        // Reached after the summary, so a failed check still leaves the full table to read.
        return 1;
    }
    return 0;
}
