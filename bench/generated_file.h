// generated_file.h - handling files of any size for the benchmarks.
#pragma once

#include <string>

#include "handling_records.h"

// Fills `set` with `vehicles` standard records of varied values; every 5th
// vehicle also has an extra record, boat, bike and flying in turn, appended
// after all standard records as the writer writes them. The identifiers are
// in sorted order in the file, or with `shuffled` in an order far from it,
// as a modded game's file has them (a sorted list then inserts each one
// somewhere in the middle).
void fillGeneratedSet(HandlingSet& set, int vehicles, bool shuffled = false);

// The bytes of the saved file of such a set (CR LF line ends).
std::string generatedFileBytes(int vehicles, bool shuffled = false);

// The vehicles of a generated file of about `lines` lines: one standard
// line each and an extra line for every fifth.
inline int vehiclesForLines(int lines) { return lines * 5 / 6; }

// The sizes measured: 1,000, 10,000 and 100,000 standard lines.
#define TARVEK_BENCH_SIZES Arg(1000)->Arg(10000)->Arg(100000)
