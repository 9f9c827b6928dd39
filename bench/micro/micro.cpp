// Micro-benchmarks of the pieces that run once per entry or once per byte:
// the report line and its real text (against std::to_chars and snprintf),
// the number reader over the read-back translation (numbers, words, one long
// bad line), the whole report phase with its warnings, the write-out of the
// number file, the text-mode output layer and the entry extraction.
// Everything runs in memory, so the figures are the CPU cost without the
// system calls.
#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "capture/capture.hpp"
#include "diagnostics/diagnostics.hpp"
#include "number_file/number_file.hpp"
#include "report/number_reader.hpp"
#include "report/percent.hpp"
#include "report/report.hpp"
#include "report/report_line.hpp"
#include "standard_streams/text_input.hpp"
#include "standard_streams/text_output.hpp"

namespace velmor {
namespace {

std::vector<std::int32_t> random_numbers(std::size_t count) {
    std::mt19937 gen(7);
    std::vector<std::int32_t> v(count);
    for (auto& n : v) n = static_cast<std::int32_t>(static_cast<std::uint32_t>(gen()));
    return v;
}

// A file in memory: writes append, reads and seeks move a position. It is
// never held by another run and guards nothing (no signal reaches a
// micro-benchmark).
class MemoryFile final : public OsFile {
public:
    explicit MemoryFile(std::string* bytes, bool keep_writes) : bytes_(bytes), keep_(keep_writes) {}
    std::optional<OpenError> open(const char*) override {
        pos_ = 0;
        return std::nullopt;
    }
    bool is_same_file_as(StandardStream) override { return false; }
    void guard(const std::atomic<std::uint64_t>*) override {}
    std::optional<OsError> empty() override {
        if (keep_) bytes_->clear();
        pos_ = 0;
        return std::nullopt;
    }
    std::optional<OsError> cut_back(std::uint64_t size) override {
        if (keep_) bytes_->resize(std::min<std::size_t>(bytes_->size(), size));
        return std::nullopt;
    }
    std::optional<std::uint64_t> size() override { return keep_ ? bytes_->size() : 0; }
    std::optional<OsError> sync() override { return std::nullopt; }
    IoResult write(const unsigned char* data, std::size_t size) override {
        if (keep_) bytes_->append(reinterpret_cast<const char*>(data), size);
        benchmark::DoNotOptimize(data[size - 1]);
        return IoResult::done(size);
    }
    IoResult read(unsigned char* data, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_->size() - pos_);
        std::memcpy(data, bytes_->data() + pos_, n);
        pos_ += n;
        return IoResult::done(n);
    }
    std::optional<OsError> seek_to_start() override {
        pos_ = 0;
        return std::nullopt;
    }
    std::optional<OsError> close() override { return std::nullopt; }

private:
    std::string* bytes_;
    bool keep_;
    std::size_t pos_ = 0;
};

class NullSink final : public ByteSink {
public:
    IoResult write(const unsigned char* data, std::size_t size) override {
        benchmark::DoNotOptimize(data[size - 1]);
        return IoResult::done(size);
    }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size() - pos_);
        std::memcpy(data, bytes_.data() + pos_, n);
        pos_ += n;
        return IoResult::done(n);
    }

private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

const std::vector<std::int32_t>& numbers() {
    static const auto v = random_numbers(1 << 16);
    return v;
}

// ---- report line text

void ReportLine(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char line[max_report_line];
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_report_line(line, v[i++ & 0xFFFF]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReportLine);

void ReportLine_Snprintf(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char line[64];
    for (auto _ : state) {
        const std::int32_t n = v[i++ & 0xFFFF];
        benchmark::DoNotOptimize(
            std::snprintf(line, sizeof line, "%d  %.6g\n", n, static_cast<double>(twenty_percent(n))));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReportLine_Snprintf);

void RealText(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char text[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_real(text, twenty_percent(v[i++ & 0xFFFF])));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RealText);

// The standard library's general notation, from the double and from the
// float (the same text: the float widens exactly).
template <typename T>
void RealText_ToChars(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char text[16];
    for (auto _ : state) {
        const T value = static_cast<T>(twenty_percent(v[i++ & 0xFFFF]));
        benchmark::DoNotOptimize(std::to_chars(text, text + 16, value, std::chars_format::general, 6).ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RealText_ToChars<double>);
BENCHMARK(RealText_ToChars<float>);

void RealText_Snprintf(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char text[32];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::snprintf(text, sizeof text, "%.6g", static_cast<double>(twenty_percent(v[i++ & 0xFFFF]))));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RealText_Snprintf);

// ---- read-back: translation and number reader over a stored file

// The stored bytes read back through the stream and the number reader, once
// per iteration. The stream is opened without emptying, so that it reads the
// file to its end (an emptied one reads back only what it wrote itself).
void read_back(benchmark::State& state, std::string& file_bytes) {
    std::int64_t sum = 0;
    NullSink sink;
    Diagnostics diag(sink);
    for (auto _ : state) {
        NumberFile file(std::make_unique<MemoryFile>(&file_bytes, false), diag);
        file.open_unemptied("memory");
        file.rewind();
        NumberReader reader(file);
        for (NumberRead r = reader.next(); r.kind != NumberRead::Kind::end; r = reader.next()) {
            sum += r.value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes.size()));
}

void NumberReader_ReadBack(benchmark::State& state) {
    std::string file_bytes;
    for (const std::int32_t n : numbers()) {
        file_bytes += std::to_string(n);
        file_bytes += "\r\n";
    }
    read_back(state, file_bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers().size()));
}
BENCHMARK(NumberReader_ReadBack);

// The stored form of `entries`: each on its own CR LF line.
std::string stored(const std::vector<std::string>& entries) {
    std::string bytes;
    for (const auto& e : entries) {
        bytes += e;
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<std::string> words(std::size_t count) {
    std::mt19937 gen(11);
    std::vector<std::string> v;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t r = gen();
        std::string w;
        for (std::uint32_t k = 0; k < 3 + r % 5; ++k) w += static_cast<char>('a' + (r >> (3 + 4 * k)) % 26);
        v.push_back(w);
    }
    return v;
}

// The number reader over a file of short words: each read is a warning's
// excerpt and a skip to the end of its line.
void NumberReader_Words(benchmark::State& state) {
    std::string file_bytes = stored(words(1 << 16));
    read_back(state, file_bytes);
    state.SetItemsProcessed(state.iterations() * (1 << 16));
}
BENCHMARK(NumberReader_Words);

// One bad line of 4 MB: the skip to its end.
void NumberReader_LongLine(benchmark::State& state) {
    std::string file_bytes = stored({std::string(std::size_t{4} << 20, 'a')});
    read_back(state, file_bytes);
}
BENCHMARK(NumberReader_LongLine);

// The whole report phase, lines or warnings included, into null sinks.
void report_over(benchmark::State& state, std::string file_bytes, std::int64_t entries) {
    NullSink sink;
    for (auto _ : state) {
        Diagnostics diag(sink);
        NumberFile file(std::make_unique<MemoryFile>(&file_bytes, false), diag);
        file.open_unemptied("memory");
        file.rewind();
        TextOutput output(sink, diag);
        report(file, output, diag, "velmor.txt");
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

void Report_Numbers(benchmark::State& state) {
    std::vector<std::string> entries;
    for (const std::int32_t n : numbers()) entries.push_back(std::to_string(n));
    report_over(state, stored(entries), 1 << 16);
}
BENCHMARK(Report_Numbers);

void Report_Words(benchmark::State& state) { report_over(state, stored(words(1 << 16)), 1 << 16); }
BENCHMARK(Report_Words);

// ---- write-out: one entry and its line end, handed over as the capture
// stores it

void WriteOut_Entry(benchmark::State& state) {
    std::vector<std::string> entries;
    for (const std::int32_t n : numbers()) entries.push_back(std::to_string(n));
    std::string unused;
    NullSink sink;
    Diagnostics diag(sink);
    NumberFile file(std::make_unique<MemoryFile>(&unused, false), diag);
    file.open_unemptied("memory");
    file.empty();
    std::size_t i = 0;
    for (auto _ : state) {
        file.store_line(entries[i++ & 0xFFFF]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteOut_Entry);

// ---- standard output's text layer: one report line, translated and flushed

void TextOutput_Line(benchmark::State& state) {
    NullSink sink;
    Diagnostics diag(sink);
    TextOutput out(sink, diag);
    const std::string_view line = "-1051970500  -2.10394e+08\n";
    for (auto _ : state) {
        out.write(line);
        out.flush();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TextOutput_Line);

// ---- capture: entry extraction over the input translation

void Capture_Extract(benchmark::State& state) {
    std::string input;
    std::size_t k = 0;
    for (const std::int32_t n : numbers()) {
        input += std::to_string(n);
        input += (++k % 8 == 0) ? '\n' : ' ';
    }
    EntryBuffer entry;
    NullSink sink;
    Diagnostics diag(sink);
    for (auto _ : state) {
        MemorySource source(input);
        TextInput in(source, diag);
        while (extract_entry(in, entry)) {
            benchmark::DoNotOptimize(entry.view().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers().size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(Capture_Extract);

}  // namespace
}  // namespace velmor

BENCHMARK_MAIN();
