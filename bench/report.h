// Writing the results in the chosen format.
#pragma once

#include <ostream>
#include <vector>

#include "bench/report_rows.h"
#include "bench/results.h"

enum class output_format { table, markdown, csv, json };

// table: aligned columns for the terminal, in sections no wider than 132
// characters; markdown: a pipe table; both show the column sets `sets`.
// csv: one line per row with a header line; json: the whole result,
// structured; both carry every column.
void write_report(std::ostream& out, output_format format, const bench_results& results,
                  const std::vector<column_set>& sets);

void write_table(std::ostream& out, const bench_results& results, const std::vector<column_set>& sets);
void write_markdown(std::ostream& out, const bench_results& results, const std::vector<column_set>& sets);
void write_csv(std::ostream& out, const bench_results& results);
void write_json(std::ostream& out, const bench_results& results);
