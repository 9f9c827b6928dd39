// The benchmark driver behind bench/run. It generates the inputs in a
// temporary directory given by the caller, checks that velmor and the floor
// program leave the same bytes, runs velmor, the floor and the iostream
// program in alternating rounds, and prints medians, ratios, peak RSS, the
// memory-growth checks and (under strace, in separate runs) the system-call
// counts. Every run gets its own working directory, no controlling terminal
// (setsid), a time-out and a bound on the size of what it writes; every large
// file is deleted as soon as its case is done.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- options

struct Options {
    std::string velmor, floor, iostream, strace, tmp;
    bool quick = false;
    int rounds = 0;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: velmor_bench --velmor PATH --floor PATH --iostream PATH --tmp DIR\n"
                 "                    [--strace PATH] [--quick] [--rounds N]\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--velmor") o.velmor = value();
        else if (a == "--floor") o.floor = value();
        else if (a == "--iostream") o.iostream = value();
        else if (a == "--strace") o.strace = value();
        else if (a == "--tmp") o.tmp = value();
        else if (a == "--quick") o.quick = true;
        else if (a == "--rounds") o.rounds = std::atoi(value().c_str());
        else usage();
    }
    if (o.velmor.empty() || o.floor.empty() || o.iostream.empty() || o.tmp.empty()) usage();
    for (std::string* p : {&o.velmor, &o.floor, &o.iostream}) *p = fs::absolute(*p).string();
    if (o.rounds <= 0) o.rounds = o.quick ? 3 : 7;
    return o;
}

// ---------------------------------------------------------------- machine

std::string first_field(const char* path, const char* key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                auto v = line.substr(colon + 1);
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
    const long mem_kib = std::atol(first_field("/proc/meminfo", "MemTotal").c_str());
    std::printf("machine: %ld CPUs (nproc), %s, %.1f GiB memory, %s %s, compiler %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), first_field("/proc/cpuinfo", "model name").c_str(),
                static_cast<double>(mem_kib) / (1024.0 * 1024.0), u.sysname, u.release, __VERSION__);
    std::printf("files in: %s; standard error of timed runs: /dev/null; %d alternating rounds%s\n\n",
                o.tmp.c_str(), o.rounds, o.quick ? " (--quick)" : "");
}

// ---------------------------------------------------------------- inputs

// The raw output of mt19937 is fixed by the standard, so every machine
// generates the same inputs; the distributions are not, so none is used.
void write_numbers(const std::string& path, std::uint64_t count, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    char text[16];
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(gen()));
        const int len = std::snprintf(text, sizeof text, "%d", n);
        std::fwrite(text, 1, static_cast<std::size_t>(len), f);
        std::fputc((i % 8 == 7 || i + 1 == count) ? '\n' : ' ', f);
    }
    std::fclose(f);
}

void write_words(const std::string& path, std::uint64_t count, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t r = gen();
        const int len = 3 + static_cast<int>(r % 5);
        for (int k = 0; k < len; ++k) {
            std::fputc('a' + static_cast<int>((r >> (3 + 4 * k)) % 26), f);
        }
        std::fputc((i % 8 == 7 || i + 1 == count) ? '\n' : ' ', f);
    }
    std::fclose(f);
}

void write_one_entry(const std::string& path, std::uint64_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<char> block(1 << 16);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    for (std::uint64_t left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        std::fwrite(block.data(), 1, n, f);
        left -= n;
    }
    std::fputc('\n', f);
    std::fclose(f);
}

// ---------------------------------------------------------------- runs

struct RunResult {
    double wall = 0, user = 0, sys = 0;
    long maxrss_kib = 0;
    int status = 0;  // exit status, or 128 + signal
};

volatile sig_atomic_t running_child = 0;

extern "C" void on_alarm(int) {
    if (running_child > 0) kill(running_child, SIGKILL);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs `argv` in `dir` with standard input from `in` and output to the given
// paths, without a controlling terminal, a time-out and a size bound.
RunResult run(const std::vector<std::string>& argv, const std::string& dir, const std::string& in,
              const std::string& out, const std::string& err, unsigned timeout_s = 600) {
    fs::remove(fs::path(dir) / "velmor.txt");
    const int in_fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) {
        std::perror("velmor_bench: open");
        std::exit(1);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    timespec start{}, stop{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const rlimit fsize{rlim_t{4} << 30, rlim_t{4} << 30};
        setrlimit(RLIMIT_FSIZE, &fsize);
        if (chdir(dir.c_str()) != 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    running_child = pid;
    alarm(timeout_s);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    alarm(0);
    running_child = 0;
    clock_gettime(CLOCK_MONOTONIC, &stop);
    close(in_fd);
    close(out_fd);
    close(err_fd);

    RunResult r;
    r.wall = static_cast<double>(stop.tv_sec - start.tv_sec) + (stop.tv_nsec - start.tv_nsec) / 1e9;
    r.user = seconds(usage.ru_utime);
    r.sys = seconds(usage.ru_stime);
    r.maxrss_kib = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount()) return false;
        if (fa.gcount() == 0) return true;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0) return false;
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string size_text(std::uint64_t bytes) {
    char t[32];
    if (bytes >= 1000000) std::snprintf(t, sizeof t, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else std::snprintf(t, sizeof t, "%.1f kB", static_cast<double>(bytes) / 1e3);
    return t;
}

std::string count_text(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

// ---------------------------------------------------------------- programs

struct Program {
    std::string name, path;
    fs::path dir;
};

struct Case {
    std::string title;
    std::string input;
    bool numeric;  // stdout of velmor and floor must match; otherwise stderr must
};

struct Summary {
    std::string title;
    double velmor = 0, floor = 0, iostream = 0;
};

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("  check: %-62s %s\n", what.c_str(), ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

Summary time_case(const Options& o, std::vector<Program>& programs, const Case& c) {
    const auto in_size = fs::file_size(c.input);
    std::printf("%s, input %s\n", c.title.c_str(), size_text(in_size).c_str());

    // One checked run of each program first: it also warms the page cache.
    for (auto& p : programs) {
        const RunResult r = run({p.path}, p.dir, c.input, (p.dir / "out").string(), (p.dir / "err").string());
        if (r.status != 0) {
            std::printf("  %s exited with status %d\n", p.name.c_str(), r.status);
            ++failures;
        }
    }
    const fs::path& v = programs[0].dir;
    const fs::path& f = programs[1].dir;
    check(same_bytes(v / "velmor.txt", f / "velmor.txt"), "velmor.txt of velmor and floor byte-identical");
    check(same_bytes(v / "out", f / "out"), "standard output of velmor and floor byte-identical");
    check(same_bytes(v / "err", f / "err"), "standard error of velmor and floor byte-identical");
    if (c.numeric) {
        check(fs::file_size(v / "out") > 0, "velmor reported numbers");
    }
    for (auto& p : programs) {
        fs::remove(p.dir / "velmor.txt");
        fs::remove(p.dir / "err");
    }

    std::map<std::string, std::vector<RunResult>> results;
    const std::size_t n = programs.size();
    for (int round = 0; round < o.rounds; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
            auto& p = programs[(k + static_cast<std::size_t>(round)) % n];
            results[p.name].push_back(run({p.path}, p.dir, c.input, (p.dir / "out").string(), "/dev/null"));
        }
    }
    Summary s{c.title};
    std::printf("  %-9s %12s %12s %12s %12s %12s\n", "program", "wall median", "min", "max", "user+sys", "peak RSS");
    for (auto& p : programs) {
        std::vector<double> wall, cpu;
        long rss = 0;
        for (const auto& r : results[p.name]) {
            wall.push_back(r.wall);
            cpu.push_back(r.user + r.sys);
            rss = std::max(rss, r.maxrss_kib);
            if (r.status != 0) {
                std::printf("  %s exited with status %d\n", p.name.c_str(), r.status);
                ++failures;
            }
        }
        const double m = median(wall);
        std::printf("  %-9s %10.3f s %10.3f s %10.3f s %10.3f s %8.2f MiB\n", p.name.c_str(), m,
                    *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                    median(cpu), static_cast<double>(rss) / 1024.0);
        if (p.name == "velmor") s.velmor = m;
        if (p.name == "floor") s.floor = m;
        if (p.name == "iostream") s.iostream = m;
    }
    std::printf("  ratios: velmor / floor = %.3f, velmor / iostream = %.3f\n\n", s.velmor / s.floor,
                s.velmor / s.iostream);
    for (auto& p : programs) {
        fs::remove(p.dir / "velmor.txt");
        fs::remove(p.dir / "out");
    }
    return s;
}

// ---------------------------------------------------------------- strace

struct Counts {
    std::map<std::string, std::uint64_t> by_call;
    std::uint64_t total = 0;
    std::uint64_t file_writes = 0, out_writes = 0, err_writes = 0, in_reads = 0, file_reads = 0;
    std::uint64_t in_reads_4096 = 0, file_reads_4096 = 0;
    std::uint64_t file_lseeks = 0, file_fstats = 0, file_syncs = 0;
};

// Parses `strace -f -qq -s 0` output: "PID name(args) = result".
Counts parse_trace(const fs::path& trace) {
    Counts c;
    std::ifstream in(trace);
    std::string line;
    long file_fd = -100;
    while (std::getline(in, line)) {
        std::size_t p = line.find_first_not_of("0123456789 ");
        if (p == std::string::npos) continue;
        const std::size_t paren = line.find('(', p);
        if (paren == std::string::npos || line.compare(p, 3, "---") == 0 || line.compare(p, 3, "+++") == 0) continue;
        const std::string name = line.substr(p, paren - p);
        ++c.by_call[name];
        ++c.total;
        const std::size_t eq = line.rfind(" = ");
        const long result = eq == std::string::npos ? -1 : std::atol(line.c_str() + eq + 3);
        if (name == "openat" && line.find("\"velmor.txt\"") != std::string::npos && result >= 0) {
            file_fd = result;
            continue;
        }
        const long fd = std::atol(line.c_str() + paren + 1);
        const std::size_t last_comma = line.rfind(", ", eq);
        const long asked = last_comma == std::string::npos ? -1 : std::atol(line.c_str() + last_comma + 2);
        if (name == "write") {
            if (fd == file_fd) ++c.file_writes;
            else if (fd == 1) ++c.out_writes;
            else if (fd == 2) ++c.err_writes;
        } else if (name == "read") {
            if (fd == 0) {
                ++c.in_reads;
                c.in_reads_4096 += asked == 4096;
            } else if (fd == file_fd) {
                ++c.file_reads;
                c.file_reads_4096 += asked == 4096;
            }
        } else if (fd == file_fd && (name == "lseek" || name == "_llseek")) {
            ++c.file_lseeks;
        } else if (fd == file_fd && (name == "fstat" || name == "newfstatat" || name == "statx")) {
            ++c.file_fstats;
        } else if (fd == file_fd && (name == "fsync" || name == "fdatasync")) {
            ++c.file_syncs;
        } else if (name == "close" && fd == file_fd) {
            file_fd = -100;
        }
    }
    return c;
}

void syscall_counts(const Options& o, std::vector<Program>& programs, const std::vector<Case>& cases) {
    std::printf("system calls (strace -f -qq -s 0, separate runs, not timed)\n");
    std::printf("  %-28s %-9s %10s %10s %10s %10s %9s %9s %7s %7s\n", "input", "program", "all", "file wr",
                "stdout wr", "stderr wr", "stdin rd", "file rd", "lseek", "fstat");
    for (const auto& c : cases) {
        for (auto& p : programs) {
            const fs::path trace = p.dir / "trace";
            const RunResult r = run({o.strace, "-f", "-qq", "-s", "0", "-o", trace.string(), p.path}, p.dir, c.input,
                                    "/dev/null", "/dev/null", 1800);
            const Counts k = parse_trace(trace);
            fs::remove(trace);
            fs::remove(p.dir / "velmor.txt");
            if (r.status != 0) {
                std::printf("  %s under strace exited with status %d\n", p.name.c_str(), r.status);
                ++failures;
            }
            std::printf("  %-28s %-9s %10s %10s %10s %10s %9s %9s %7s %7s\n", c.title.c_str(), p.name.c_str(),
                        count_text(k.total).c_str(), count_text(k.file_writes).c_str(),
                        count_text(k.out_writes).c_str(), count_text(k.err_writes).c_str(),
                        count_text(k.in_reads).c_str(), count_text(k.file_reads).c_str(),
                        count_text(k.file_lseeks).c_str(), count_text(k.file_fstats + k.file_syncs).c_str());
            if (p.name == "velmor") {
                std::printf("  %-28s %-9s stdin reads of 4096 bytes: %s of %s; file reads of 4096: %s of %s\n", "",
                            "", count_text(k.in_reads_4096).c_str(), count_text(k.in_reads).c_str(),
                            count_text(k.file_reads_4096).c_str(), count_text(k.file_reads).c_str());
            }
        }
    }
    std::printf("  (file rd/wr: on the descriptor that openat returned for velmor.txt; fstat column: fstat and fsync"
                " on it; \"all\" includes start-up)\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction alarm_action {};
    alarm_action.sa_handler = on_alarm;
    sigaction(SIGALRM, &alarm_action, nullptr);

    const fs::path tmp = o.tmp;
    std::vector<Program> programs = {
        {"velmor", o.velmor, tmp / "velmor"}, {"floor", o.floor, tmp / "floor"}, {"iostream", o.iostream, tmp / "iostream"}};
    for (auto& p : programs) fs::create_directories(p.dir);
    const fs::path inputs = tmp / "inputs";
    fs::create_directories(inputs);

    print_machine(o);

    const std::uint64_t entries = o.quick ? 100000 : 1000000;
    const std::uint64_t big = o.quick ? 10000000 : 100000000;
    const std::string numbers = (inputs / "numbers").string();
    const std::string words = (inputs / "words").string();
    const std::string one = (inputs / "one-entry").string();

    std::vector<Summary> summaries;
    write_numbers(numbers, entries, 20240601);
    summaries.push_back(time_case(o, programs, {count_text(entries) + " random 32-bit numbers", numbers, true}));
    write_words(words, entries, 20240602);
    summaries.push_back(time_case(o, programs, {count_text(entries) + " short non-numeric entries", words, false}));
    write_one_entry(one, big);
    summaries.push_back(time_case(o, programs, {"one entry of " + size_text(big), one, false}));

    // Peak RSS of the one-entry case, against the entry's size.
    {
        const RunResult r = run({o.velmor}, programs[0].dir.string(), one, "/dev/null", "/dev/null");
        fs::remove(programs[0].dir / "velmor.txt");
        const double ratio = static_cast<double>(r.maxrss_kib) * 1024.0 / static_cast<double>(big);
        std::printf("memory, one entry of %s: velmor peak RSS %.1f MiB = %.2f x the entry (target: about 2x or less)"
                    " %s\n",
                    size_text(big).c_str(), static_cast<double>(r.maxrss_kib) / 1024.0, ratio,
                    ratio <= 2.1 ? "met" : "MISSED");
    }
    fs::remove(one);

    // Peak RSS against the number of entries; standard output to /dev/null
    // here, so that the large case leaves no 260 MB file behind.
    {
        const std::uint64_t small_n = 1000, large_n = o.quick ? 1000000 : 10000000;
        const std::string path = (inputs / "scale").string();
        long rss[2] = {0, 0};
        const std::uint64_t ns[2] = {small_n, large_n};
        for (int k = 0; k < 2; ++k) {
            write_numbers(path, ns[k], 20240603);
            const RunResult r = run({o.velmor}, programs[0].dir.string(), path, "/dev/null", "/dev/null");
            fs::remove(programs[0].dir / "velmor.txt");
            fs::remove(path);
            rss[k] = r.maxrss_kib;
            if (r.status != 0) ++failures;
        }
        const long growth = rss[1] - rss[0];
        std::printf("memory, velmor peak RSS: %s entries %ld KiB, %s entries %ld KiB, growth %ld KiB"
                    " (target: within 1024 KiB) %s\n\n",
                    count_text(small_n).c_str(), rss[0], count_text(large_n).c_str(), rss[1], growth,
                    growth <= 1024 ? "met" : "MISSED");
    }

    std::printf("targets on %s:\n", summaries[0].title.c_str());
    const double vf = summaries[0].velmor / summaries[0].floor;
    const double vi = summaries[0].velmor / summaries[0].iostream;
    std::printf("  velmor / floor    = %.3f (target <= 1.05) %s\n", vf, vf <= 1.05 ? "met" : "MISSED");
    std::printf("  velmor / iostream = %.3f (target < 1)     %s\n\n", vi, vi < 1 ? "met" : "MISSED");

    if (!o.strace.empty()) {
        // strace stops each call twice; at 1,000,000 entries that is over a
        // minute per run, so the counts come from a tenth of the entries.
        const std::uint64_t traced = entries / 10;
        const std::uint64_t traced_big = big / 10;
        write_numbers(numbers, traced, 20240601);
        write_words(words, traced, 20240602);
        write_one_entry(one, traced_big);
        syscall_counts(o, programs,
                       {{count_text(traced) + " numbers", numbers, true},
                        {count_text(traced) + " words", words, false},
                        {"one entry of " + size_text(traced_big), one, false}});
    } else {
        std::printf("system calls: not counted (strace missing; apt-get install strace)\n\n");
    }
    fs::remove_all(inputs);

    if (failures > 0) {
        std::printf("%d check(s) FAILED\n", failures);
        return 1;
    }
    return 0;
}
