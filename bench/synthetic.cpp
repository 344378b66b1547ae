#include "bench/synthetic.h"

#include <stdexcept>

#include "generators/generated_inputs.h"

namespace {

constexpr uint64_t SEED = 20241222;

// The built-in set, in the order the bench measures it; each kind is seeded
// with SEED plus its place here, so each is the same whatever else is made.
constexpr input_kind BUILTIN_KINDS[] = {input_kind::text, input_kind::skewed, input_kind::random, input_kind::runs};

}  // namespace

std::vector<std::string> synthetic_names() {
    std::vector<std::string> names;
    for (input_kind kind : BUILTIN_KINDS) names.emplace_back(input_kind_name(kind));
    return names;
}

size_t synthetic_size(const std::string& name) {
    return name == "random" ? size_t{1} << 19 : size_t{1} << 20;
}

std::vector<uint8_t> make_synthetic(const std::string& name, size_t size) {
    for (size_t i = 0; i < sizeof BUILTIN_KINDS / sizeof BUILTIN_KINDS[0]; ++i) {
        if (name == input_kind_name(BUILTIN_KINDS[i])) return generate_input(BUILTIN_KINDS[i], size, SEED + i);
    }
    throw std::invalid_argument("no built-in input named " + name);
}
