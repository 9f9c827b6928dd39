// Micro-benchmarks of the pieces that run once per entry or once per byte:
// the report line text (std::to_chars against snprintf), the number reader
// over the read-back translation, the write-out translation of the number
// file, the text-mode output layer and the entry extraction. Everything runs
// in memory, so the figures are the CPU cost without the system calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "capture.hpp"
#include "console/text_input.hpp"
#include "console/text_output.hpp"
#include "number_file/number_file.hpp"
#include "report/number_reader.hpp"
#include "report/percent.hpp"

namespace velmor {
namespace {

std::vector<std::int32_t> random_numbers(std::size_t count) {
    std::mt19937 gen(7);
    std::vector<std::int32_t> v(count);
    for (auto& n : v) n = static_cast<std::int32_t>(static_cast<std::uint32_t>(gen()));
    return v;
}

// A file in memory: writes append, reads and seeks move a position.
class MemoryFile final : public OsFile {
public:
    explicit MemoryFile(std::string* bytes, bool keep_writes) : bytes_(bytes), keep_(keep_writes) {}
    std::optional<OsError> open_empty(const char*) override {
        if (keep_) bytes_->clear();
        pos_ = 0;
        return std::nullopt;
    }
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
    void give_back(std::size_t count) override { pos_ -= std::min(count, pos_); }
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

void ReportLine_ToChars(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char line[max_report_line];
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_report_line(line, v[i++ & 0xFFFF]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReportLine_ToChars);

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

void RealText_ToChars(benchmark::State& state) {
    const auto& v = numbers();
    std::size_t i = 0;
    char text[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_real(text, twenty_percent(v[i++ & 0xFFFF])));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RealText_ToChars);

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

void NumberReader_ReadBack(benchmark::State& state) {
    std::string file_bytes;
    for (const std::int32_t n : numbers()) {
        file_bytes += std::to_string(n);
        file_bytes += "\r\n";
    }
    std::int64_t sum = 0;
    for (auto _ : state) {
        NumberFile file(std::make_unique<MemoryFile>(&file_bytes, false));
        file.open("memory");
        file.rewind();
        NumberReader reader(file);
        for (NumberRead r = reader.next(); r.kind != NumberRead::Kind::end; r = reader.next()) {
            sum += r.value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers().size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes.size()));
}
BENCHMARK(NumberReader_ReadBack);

// ---- write-out: one entry and its line end, translated and handed over

void WriteOut_Entry(benchmark::State& state) {
    std::vector<std::string> entries;
    for (const std::int32_t n : numbers()) entries.push_back(std::to_string(n));
    std::string unused;
    NumberFile file(std::make_unique<MemoryFile>(&unused, false));
    file.open("memory");
    std::size_t i = 0;
    for (auto _ : state) {
        file.store_entry_text(entries[i++ & 0xFFFF]);
        file.end_line();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteOut_Entry);

// ---- standard output's text layer: one report line, translated and flushed

void TextOutput_Line(benchmark::State& state) {
    NullSink sink;
    TextOutput out(sink);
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
    std::string entry;
    for (auto _ : state) {
        MemorySource source(input);
        TextInput in(source);
        while (extract_entry(in, entry)) {
            benchmark::DoNotOptimize(entry.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers().size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(Capture_Extract);

}  // namespace
}  // namespace velmor

BENCHMARK_MAIN();
