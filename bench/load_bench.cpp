// load_bench.cpp - reading handling files of 1,000 to 100,000 vehicles, in
// bytes of the file per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "generated_file.h"
#include "reader.h"

namespace {

// From the bytes in memory; the copy handed to the reader is part of the cost.
void BM_LoadFromMemory(benchmark::State& state) {
    const std::string bytes = generatedFileBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HandlingSet set;
        readHandlingText(bytes, set);
        benchmark::DoNotOptimize(set.records.head());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFromMemory)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

// From a file: opening and reading it included.
void BM_LoadFromFile(benchmark::State& state) {
    const std::string bytes = generatedFileBytes(static_cast<int>(state.range(0)));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvek-load-bench-" + std::to_string(state.range(0)) + ".cfg");
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        HandlingSet set;
        if (!readHandlingFile(path.string(), set)) {
            state.SkipWithError("cannot read the generated file");
            break;
        }
        benchmark::DoNotOptimize(set.records.head());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFromFile)->TARVEK_BENCH_SIZES->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
