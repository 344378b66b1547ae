// Every coder, for the programs that carry all of them at once (tests, fuzz
// targets, the bench). A deliverable includes only its own coder's header.
#pragma once

#include <tuple>

#include "CODER/clrf.h"
#include "CODER/clrf_m.h"
#include "CODER/kolm_lb.h"
#include "CODER/pindor.h"
#include "CODER/trevanok.h"
#include "CODER/vorkade.h"

using all_coders = std::tuple<pindor, clrf, clrf_m, vorkade, trevanok, kolm_lb>;

template <class Coder>
constexpr const char* coder_name();
template <> constexpr const char* coder_name<pindor>() { return "pindor"; }
template <> constexpr const char* coder_name<clrf>() { return "clrf"; }
template <> constexpr const char* coder_name<clrf_m>() { return "clrf_m"; }
template <> constexpr const char* coder_name<vorkade>() { return "vorkade"; }
template <> constexpr const char* coder_name<trevanok>() { return "trevanok"; }
template <> constexpr const char* coder_name<kolm_lb>() { return "kolm_lb"; }
