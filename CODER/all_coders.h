// Every coder of the build, for the programs that carry all of them at once
// (tests, fuzz targets, the bench, perf). The type list `all_coders` is
// written by the build into coder_list.h from TALVORN_CODERS in
// CMakeLists.txt; a program includes only its own coder's header.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "CODER/coder_traits.h"
#include "MODEL/coder_interface.h"
#include "coder_list.h"

constexpr size_t CODER_COUNT = std::tuple_size_v<all_coders>;

constexpr bool same_text(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool same_banner(const coder_banner& a, const coder_banner& b) {
    return same_text(a.io, b.io) && same_text(a.coder, b.coder) && same_text(a.model, b.model);
}

// The program-level tests take each program's banner from the build's
// reading of the header; it must be the declaration itself.
static_assert([]<size_t... I>(std::index_sequence<I...>) {
    return (same_banner(std::tuple_element_t<I, all_coders>::banner, read_banners[I]) && ...);
}(std::make_index_sequence<CODER_COUNT>{}), "the build read a banner other than the one its coder declares");

static_assert([]<size_t... I>(std::index_sequence<I...>) {
    return ((program_coder<std::tuple_element_t<I, all_coders>> &&
             traits_complete<std::tuple_element_t<I, all_coders>>()) && ...);
}(std::make_index_sequence<CODER_COUNT>{}), "every listed coder declares its name, banner and its family's views");

// Calls fn.template operator()<Coder>() for coder number `index` of
// all_coders (index < CODER_COUNT): the one place where a run-time number
// picks a coder, once, outside every coding loop.
template <class F>
void with_coder_at(size_t index, F&& fn) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((index == I ? (fn.template operator()<std::tuple_element_t<I, all_coders>>(), 0) : 0), ...);
    }(std::make_index_sequence<CODER_COUNT>{});
}
