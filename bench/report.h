// Writing the results in the chosen format.
#pragma once

#include <ostream>

#include "bench/results.h"

enum class output_format { table, markdown, csv, json };

// table: aligned columns for the terminal; markdown: a pipe table; csv: one
// line per row with a header line; json: the whole result, structured.
void write_report(std::ostream& out, output_format format, const bench_results& results);

void write_table(std::ostream& out, const bench_results& results);
void write_markdown(std::ostream& out, const bench_results& results);
void write_csv(std::ostream& out, const bench_results& results);
void write_json(std::ostream& out, const bench_results& results);
