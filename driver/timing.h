// Timing of a run on request: the cycle counter and a millisecond clock, read
// once at start and once at stop, outside the coding loops.
#pragma once

#include <cstdint>

class output_file;

// 0: no timing; 1: "/t", report; 2: "/r", report and write "rkgraph.tim".
extern uint32_t timing_mode;

// Where "/r" stores the cycle count, in the current directory.
inline constexpr const char* CYCLES_FILE = "rkgraph.tim";

void timer_start();
void timer_stop();
// Prints "dTSC=...; Time=... seconds" (no line end) and, for "/r", writes the
// cycle count into `cycles_file`, created for "rkgraph.tim" and prepared; the
// caller puts it in place. Returns false when that file could not be
// written; the report line has been printed all the same.
bool timer_report(output_file& cycles_file);
