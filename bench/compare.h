// Two runs side by side: each figure of the new run over the base run's,
// matched by input and coder, with the changes larger than the spread of
// both runs marked. Both runs are JSON documents as the bench writes them.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

// Throws std::runtime_error when a document is not a bench result.
void write_comparison(std::ostream& out, const nlohmann::json& base, const nlohmann::json& now,
                      const std::string& base_name);

// Reads a results document; throws std::runtime_error saying why it cannot.
nlohmann::json read_results(const std::string& path);
