// bad_inputs.h - the damaged handling files of the bad-input tests, made at
// test time (the large ones would not belong in the source tree).
#pragma once

#include <filesystem>
#include <string_view>

// One vehicle line, accepted by the reader.
inline constexpr std::string_view kVehicleLine =
    "TALLGRASS      1400.0\t2.00\t4.60\t1.50\t0.00\t0.00\t-0.10\t75\t1.00\t0.80\t0.50\t4\t150.00\t9.00\tR\tP\t8.00\t0.50\t0\t"
    "30.00\t1.20\t0.10\t0.00\t1.00\t18000\t0.30\t-0.15\t0.50\t0.00\t2001\t1\t1\n";

// Makes the input its file name names, at `path`:
//   random-50MB.bin            50 MB of a fixed pseudo-random sequence
//   random-50MB-no-ctrl-z.bin  the same with every 0x1A byte made 0x1B, so a
//                              reader goes through all of it
//   one-10MB-line.cfg          10 MB of 'A' and one line end
//   nul-lines.cfg              2000 lines of 100 NUL bytes around the vehicle
//                              TALLGRASS, then NULTAILED with junk after NULs
//   vehicle.cfg                kVehicleLine alone
//   a-folder                   an empty folder
// Any other name (such as "absent.cfg") makes nothing.
void makeBadInput(const std::filesystem::path& path);
