// The chart: one panel per input and, for several, one for the total. On the left of a
// panel, each coder's encode and decode cycles per input byte as bars split
// into the model's share (the model alone) and the coder's own (the coder
// alone on the recorded intervals), with a tick at the full run's measured
// figure and the model alone and memcpy as reference lines; on the right,
// each coder's loss over the ideal code of the same intervals, in bits, with
// its ppm.
#pragma once

#include <ostream>

#include "bench/results.h"

// Writes a standalone SVG document: one <g class="panel" data-input=".."> per
// input and the total (with several inputs), each with one <g class="coder" data-coder=".."> per
// coder and <g class="reference" data-reference="model|memcpy">.
void write_plot(std::ostream& out, const bench_results& results);
