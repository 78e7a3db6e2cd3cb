#include "DHHOST/names.h"

#include <gtest/gtest.h>

namespace dh::host {
namespace {

TEST(HostNames, OnlyANameTheGameKeepsAsTypedIsAccepted) {
  struct Case {
    const char* typed;
    const char* problem;
  };
  const Case cases[] = {
      {"Alice Smith", ""},
      {"Mary Ann Lee", ""},
      {"O'Brien Jones", ""},
      {"alice smith", "The game would keep that name as \"Alice Smith\"; please type it so."},
      {"Ronald McDonald", "The game would keep that name as \"Ronald Mcdonald\"; please type it so."},
      {"Alice  Smith", "The game would keep that name as \"Alice Smith\"; please type it so."},
      {"Alice", "Please type a first and a last name."},
      {" Alice", "Please type a first and a last name."},
      {"", "Please type a first and a last name."},
      {"Alice Smithsonianwithaverylongfamilynameindeed", "A name has at most 40 characters."},
      {"Alice \x1b[31mSmith", "The game would keep that name as \"Alice Smith\"; please type it so."},
  };
  for (const Case& c : cases) EXPECT_EQ(NameProblem(c.typed), c.problem) << c.typed;
}

}  // namespace
}  // namespace dh::host
