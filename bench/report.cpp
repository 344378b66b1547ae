/*
 * Hands the results to the writer of the chosen format; only the table and markdown writers are
 * given the column sets.
 */
#include "bench/report.h"

void write_report(std::ostream& out, output_format format, const bench_results& results,
                  const std::vector<column_set>& sets) {
    switch (format) {
        case output_format::table: return write_table(out, results, sets);
        case output_format::markdown: return write_markdown(out, results, sets);
        case output_format::csv: return write_csv(out, results);
        case output_format::json: return write_json(out, results);
    }
}
