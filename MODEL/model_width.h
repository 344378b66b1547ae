// The choice of the model's vector width, made once per run.
//
// Where the 256-bit steps are built (TALVORN_MODEL_AVX2, model_vector.h),
// the loops take them when the processor runs AVX2 and the system saves its
// registers, which the compiler's processor check covers; the 128-bit steps
// otherwise. Both give the same intervals to the coder, byte for byte.
#pragma once

#include "MODEL/model_vector.h"

#if defined(TALVORN_MODEL_AVX2)
inline bool model_avx2_usable() {
    static const bool usable = __builtin_cpu_supports("avx2") != 0;
    return usable;
}
#endif
