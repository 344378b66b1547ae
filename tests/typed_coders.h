// The list of all coders as GoogleTest types, named by coder, for typed suites
// such as RoundTrip/clrf.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "CODER/all_coders.h"

template <class Tuple>
struct as_gtest_types;
template <class... C>
struct as_gtest_types<std::tuple<C...>> {
    using type = ::testing::Types<C...>;
};

using all_coder_types = as_gtest_types<all_coders>::type;

struct coder_names {
    template <class C>
    static std::string GetName(int) { return C::name; }
};
