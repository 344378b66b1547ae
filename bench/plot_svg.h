// The chart: per coder, the total over all inputs as one point of compressed
// size (or bits per byte) against decode speed, with the order-0 entropy and
// the model alone as reference lines.
#pragma once

#include <ostream>

#include "bench/options.h"
#include "bench/results.h"

// Writes a standalone SVG document; one <g class="series" data-coder="..">
// per coder of the results.
void write_plot(std::ostream& out, const bench_results& results, plot_axis y_axis);
