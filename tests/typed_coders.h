// The list of all coders as GoogleTest types, named by coder, for typed suites
// such as RoundTrip/clrf; and the part of it whose declarations (see
// CODER/coder_traits.h) call for a suite.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>

#include "CODER/all_coders.h"

template <class Tuple>
struct as_gtest_types;
template <class... C>
struct as_gtest_types<std::tuple<C...>> {
    using type = ::testing::Types<C...>;
};

using all_coder_types = as_gtest_types<all_coders>::type;

// The coders C of all_coders for which Keep<C>::value holds.
template <class Tuple, template <class> class Keep>
struct coders_where_t;
template <template <class> class Keep, class... C>
struct coders_where_t<std::tuple<C...>, Keep> {
    using type = decltype(std::tuple_cat(std::conditional_t<Keep<C>::value, std::tuple<C>, std::tuple<>>{}...));
};
template <template <class> class Keep>
using coders_where = typename as_gtest_types<typename coders_where_t<all_coders, Keep>::type>::type;

template <coder_family... F>
struct of_family {
    template <class C>
    using test = std::bool_constant<((family_of<C>() == F) || ...)>;
};

struct by_coder_name {
    template <class C>
    static std::string GetName(int) { return C::name; }
};
