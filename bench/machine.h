// Where the numbers were measured: processor, compiler and build flags, and
// the machine's state around the run (kernel, microcode, frequency governor
// and boost, load, the process's peak memory) where the system tells them.
#pragma once


#include "bench/records.h"

// The facts at the start of a run pinned to `pinned_cpu` (-1: not pinned).
machine_facts describe_machine(int pinned_cpu);
// The facts at its end: the load average, the peak resident memory.
void finish_machine(machine_facts& m);
