// Which way each code page is converted so that no character becomes a
// lookalike: the pages that take the no-best-fit flag, the two that hold
// every character, and the ones that take no flags, whose conversion is
// checked by a round trip.
#include "platform/windows/code_page.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(ExactConversion, Table) {
    const struct {
        unsigned code_page;
        ExactConversion way;
    } cases[] = {
        {1252, ExactConversion::no_best_fit_flag},  {850, ExactConversion::no_best_fit_flag},
        {437, ExactConversion::no_best_fit_flag},   {932, ExactConversion::no_best_fit_flag},
        {20127, ExactConversion::no_best_fit_flag}, {1200, ExactConversion::no_best_fit_flag},
        {65001, ExactConversion::every_character},  {54936, ExactConversion::every_character},
        {65000, ExactConversion::round_trip},       {42, ExactConversion::round_trip},
        {52936, ExactConversion::round_trip},       {50219, ExactConversion::no_best_fit_flag},
        {50220, ExactConversion::round_trip},       {50225, ExactConversion::round_trip},
        {50229, ExactConversion::round_trip},       {50230, ExactConversion::no_best_fit_flag},
        {57001, ExactConversion::no_best_fit_flag}, {57002, ExactConversion::round_trip},
        {57011, ExactConversion::round_trip},       {57012, ExactConversion::no_best_fit_flag},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exact_conversion(c.code_page), c.way) << c.code_page;
    }
}

}  // namespace
}  // namespace velmor
