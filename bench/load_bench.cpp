// load_bench.cpp - reading handling files of 1,000 to 100,000 vehicles, in
// bytes of the file per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "file_io.h"
#include "generated_file.h"
#include "load_account.h"
#include "reader.h"

namespace {

// From the bytes in memory. The copy handed to the reader is made, and the
// set is freed, outside the timing: the editor moves the file's bytes in and
// keeps the set to the end.
void BM_LoadFromMemory(benchmark::State& state) {
    const std::string bytes = generatedFileBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = bytes;
        auto set = std::make_unique<HandlingSet>();
        state.ResumeTiming();
        readHandlingText(std::move(copy), *set);
        benchmark::DoNotOptimize(set->records.head());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFromMemory)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

// From a file: opening and reading it included, in real time; the set is
// freed outside the timing.
void BM_LoadFromFile(benchmark::State& state) {
    const std::string bytes = generatedFileBytes(static_cast<int>(state.range(0)));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvek-load-bench-" + std::to_string(state.range(0)) + ".cfg");
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        auto set = std::make_unique<HandlingSet>();
        if (!readHandlingFile(path.string(), *set)) {
            state.SkipWithError("cannot read the generated file");
            break;
        }
        benchmark::DoNotOptimize(set->records.head());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFromFile)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();

// The load with its account of what it leaves out, on a file whose every
// line is refused (20,000 to 200,000 of them): the work stays linear.
void BM_LoadAccountOfRefusedLines(benchmark::State& state) {
    std::string bytes;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        bytes += "REFUSED" + std::to_string(i) + " 1200.0 1.80 4.20 abc\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = bytes;
        auto set = std::make_unique<HandlingSet>();
        state.ResumeTiming();
        LoadAccount account = readHandlingTextAccounted(std::move(copy), *set);
        benchmark::DoNotOptimize(account.entries.data());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAccountOfRefusedLines)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same on lines the reader keeps, each with two numbers it reads only in
// part ("1,650.0", "heavy"): the account lists every one, linearly.
void BM_LoadAccountOfPartNumbers(benchmark::State& state) {
    std::string bytes;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        bytes += "PART" + std::to_string(i) +
                 " 1,650.0 2.0 4.5 1.4 0.0 0.1 -0.2 75 heavy 0.8 0.5 5 160.0 20.0 R P 8.0 0.5 1 32.0 1.2 0.1 0.25 "
                 "0.5 20000 0.3 -0.15 0.5 0.0 4000 1 2\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = bytes;
        auto set = std::make_unique<HandlingSet>();
        state.ResumeTiming();
        LoadAccount account = readHandlingTextAccounted(std::move(copy), *set);
        benchmark::DoNotOptimize(account.values.data());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_LoadAccountOfPartNumbers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
