// The choice of the model's vector width, made once per process for each
// direction.
//
// Where the 256-bit steps are built (TALVORN_MODEL_AVX2, model_vector.h),
// a loop takes them when the processor runs AVX2 and the system saves its
// registers, which the compiler's processor check covers, and when they are
// the faster width for that loop's direction (model_width_preferred); the
// 128-bit steps otherwise. Both give the same intervals to the coder, byte
// for byte.
//
// The decoder's 256-bit loop is also built for the bit-manipulation
// instructions BMI1, BMI2 and LZCNT (a count of leading zeros in one
// instruction instead of bsr and a xor, shifts by a register without the
// flags' dependence), on the coders' renormalisation and the model's
// search, and taken where the processor runs them, for the coders that
// measured faster in it (takes_bmi_decode_loop, MODEL/coder_interface.h).
// The encoder's loop stays as it is: built so, it measured slower
// (trevanok 0.70 times on a Zen 3).
//
// The environment variable TALVORN_MODEL_WIDTH forces one width for both
// directions, so that tests and benchmarks reach either loop in one build:
// "128" (the 128-bit steps, or the scalar ones where the build has no
// vectors), "256", or "auto" (the same as unset). A value this build or this
// processor cannot run is refused: the programs and the bench report it and
// stop before they touch a file, and the loops meanwhile keep the choice
// they would make unforced, so nothing ever runs steps the processor lacks.
#pragma once

#include <cstdlib>
#include <cstring>

#include "MODEL/model_vector.h"

#if defined(TALVORN_MODEL_AVX2)
#include <cpuid.h>
#endif

enum class model_width { lanes8, lanes16 };  // 128-bit (or scalar), 256-bit

constexpr unsigned model_width_bits(model_width w) { return w == model_width::lanes16 ? 256 : 128; }

struct model_width_choice {
    model_width encode;
    model_width decode;
    const char* refused;  // why the forced width was not taken, or nullptr
    bool decode_bmi = false;  // the 256-bit decode loop built for BMI1, BMI2 and LZCNT
};

// The width each direction takes unforced where the processor runs both.
// On an AMD EPYC of family 26 (Zen 5), one build forced each way with
// scripts/compare_builds.sh (pinned, interleaved), the 256-bit loops encoded
// and decoded faster for every coder on text, C++ sources and a shared
// library, and on skewed, random and run-length data and two skewed files
// of the Canterbury corpus no coder's row was slower by more than 2.3 %
// (docs/performance.md). Other processors were not measured this way and
// take the same choice.
constexpr model_width_choice model_width_preferred{model_width::lanes16, model_width::lanes16, nullptr};

// The choice for the value `forced` of TALVORN_MODEL_WIDTH (nullptr: unset)
// on a processor that runs the 256-bit steps of this build or not, and the
// bit-manipulation instructions or not.
inline model_width_choice model_width_choose(const char* forced, bool wide_runs, bool bmi_runs) {
    constexpr model_width_choice narrow{model_width::lanes8, model_width::lanes8, nullptr};
    const model_width_choice wide{model_width::lanes16, model_width::lanes16, nullptr, bmi_runs};
    model_width_choice unforced = wide_runs ? model_width_preferred : narrow;
    unforced.decode_bmi = unforced.decode == model_width::lanes16 && bmi_runs;
    if (forced == nullptr || *forced == '\0' || std::strcmp(forced, "auto") == 0) return unforced;
    if (std::strcmp(forced, "128") == 0) return narrow;
    if (std::strcmp(forced, "256") == 0) {
        if (wide_runs) return wide;
#if defined(TALVORN_MODEL_AVX2)
        unforced.refused = "TALVORN_MODEL_WIDTH=256: this processor does not run AVX2, which the 256-bit steps need";
#else
        unforced.refused = "TALVORN_MODEL_WIDTH=256: this build has no 256-bit steps";
#endif
        return unforced;
    }
    unforced.refused = "TALVORN_MODEL_WIDTH must be 128, 256 or auto";
    return unforced;
}

#if defined(TALVORN_MODEL_AVX2)
inline bool model_avx2_usable() {
    static const bool usable = __builtin_cpu_supports("avx2") != 0;
    return usable;
}

// LZCNT is bit 5 of ECX of the processor's extended leaf 0x80000001, which
// clang's __builtin_cpu_supports does not name.
inline bool model_bmi_usable() {
    static const bool usable = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
        return lzcnt && __builtin_cpu_supports("bmi") != 0 && __builtin_cpu_supports("bmi2") != 0;
    }();
    return usable;
}
#endif

// The choice of this process, taken from its environment at the first call.
inline const model_width_choice& model_widths() {
#if defined(TALVORN_MODEL_AVX2)
    static const model_width_choice choice =
        model_width_choose(std::getenv("TALVORN_MODEL_WIDTH"), model_avx2_usable(), model_bmi_usable());
#else
    static const model_width_choice choice = model_width_choose(std::getenv("TALVORN_MODEL_WIDTH"), false, false);
#endif
    return choice;
}
