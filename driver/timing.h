// Timing of a run on request: the cycle counter and a millisecond clock, read
// once at start and once at stop, outside the coding loops.
#pragma once

#include <cstdint>

class output_file;

// none: no timing; shown: "/t", report; shown_and_stored: "/r", report and
// write "rkgraph.tim".
enum class timing { none, shown, shown_and_stored };

// Where "/r" stores the cycle count, in the current directory.
inline constexpr const char* CYCLES_FILE = "rkgraph.tim";

void timer_start(timing mode);
void timer_stop(timing mode);
// Prints "dTSC=...; Time=... seconds" (no line end) and, for "/r", writes the
// cycle count into `cycles_file`, created for "rkgraph.tim" and prepared; the
// caller puts it in place. Returns false when that file could not be
// written; the report line has been printed all the same.
bool timer_report(timing mode, output_file& cycles_file);
