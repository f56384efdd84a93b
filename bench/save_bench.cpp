// save_bench.cpp - writing handling files of 1,000 to 100,000 vehicles, in
// bytes of the file per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "file_io.h"
#include "generated_file.h"
#include "writer.h"

namespace {

// The text of the file, then its CR LF line ends, in memory.
void BM_SaveToText(benchmark::State& state) {
    HandlingSet set;
    fillGeneratedSet(set, static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        std::string bytes = toCrLf(handlingFileText(set));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SaveToText)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

// The same bytes in one pass, as saveHandlingFile makes them.
void BM_SaveToBytes(benchmark::State& state) {
    HandlingSet set;
    fillGeneratedSet(set, static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        std::string bytes = handlingFileBytes(set);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SaveToBytes)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

// The same bytes given a block at a time to a sink that takes them, as
// `tarvek-cfg normalize IN -` gives them to standard output.
void BM_SaveToSink(benchmark::State& state) {
    HandlingSet set;
    fillGeneratedSet(set, static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        size = 0;
        bool written = writeHandlingBytes(set, [&size](std::string_view block) {
            benchmark::DoNotOptimize(block.data());
            size += block.size();
            return true;
        });
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SaveToSink)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

// The whole safe save: new file beside the old one, flushed, renamed over it.
// In real time: waiting for the disk is part of a save.
void BM_SaveToFile(benchmark::State& state) {
    HandlingSet set;
    fillGeneratedSet(set, static_cast<int>(state.range(0)));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvek-save-bench-" + std::to_string(state.range(0)) + ".cfg");
    const auto size = static_cast<std::int64_t>(handlingFileBytes(set).size());
    for (auto _ : state) {
        SaveResult result = saveHandlingFile(path.string(), set);
        if (!result.ok()) {
            state.SkipWithError(result.describe().c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToFile)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
