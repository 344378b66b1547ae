// Every coder, for the programs that carry all of them at once (tests, fuzz
// targets, the bench). A deliverable includes only its own coder's header.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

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

constexpr size_t CODER_COUNT = std::tuple_size_v<all_coders>;

// Calls fn.template operator()<Coder>() for coder number `index` of
// all_coders (index < CODER_COUNT): the one place where a run-time number
// picks a coder, once, outside every coding loop.
template <class F>
void with_coder_at(size_t index, F&& fn) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((index == I ? (fn.template operator()<std::tuple_element_t<I, all_coders>>(), 0) : 0), ...);
    }(std::make_index_sequence<CODER_COUNT>{});
}
