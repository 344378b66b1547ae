// The results as a JSON document, the form that --compare reads back.
#pragma once

#include <nlohmann/json.hpp>

#include "bench/results.h"

nlohmann::json results_json(const bench_results& results);
