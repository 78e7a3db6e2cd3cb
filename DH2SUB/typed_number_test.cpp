/*
 * Checks DecimalValue against a table of whole, signed, decimal and broken-off texts.
 */
#include "DH2SUB/typed_number.h"

#include <gtest/gtest.h>

namespace dh {
namespace {

TEST(DecimalValue, ReadsTheLeadingNumber) {
  // "1e3" stops at the e and gives 1; "\t5" gives 0 because a tab is not skipped as a blank is.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},       {"abc", 0},     {"12", 12},    {"  7", 7},      {"-3", -3},   {"+4", 4},
      {"2.7", 2.7},  {".5", 0.5},    {"12ab", 12},  {"1 2", 1},      {"1e3", 1},   {"-", 0},
      {"-0.5", -0.5}, {"9999", 9999}, {"3.", 3},     {"\t5", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace dh
