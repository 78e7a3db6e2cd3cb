/*
 * Checks NameProblem and GameName together over one table of typed names, from plain ones to
 * escape sequences and blanks.
 */
#include "DHHOST/names.h"

#include <gtest/gtest.h>

namespace dh::host {
namespace {

// A name is taken in the form the game keeps; only a name it could not keep
// is refused.
TEST(HostNames, ANameIsTakenAsTheGameKeepsItAndRefusedOnlyWhenItCannot) {
  // The last two rows stand on either side of the limit: 5 + 1 + 34 characters make 40 and are
  // kept, one letter more is refused.
  const struct {
    const char* typed;
    const char* kept;
    const char* problem;
  } cases[] = {
      {"Alice Smith", "Alice Smith", ""},
      {"Mary Ann Lee", "Mary Ann Lee", ""},
      {"O'Brien Jones", "O'Brien Jones", ""},
      {"alice smith", "Alice Smith", ""},
      {"ALICE SMITH", "Alice Smith", ""},
      {"Ronald McDonald", "Ronald Mcdonald", ""},
      {"Alice  Smith", "Alice Smith", ""},
      {"  Alice Smith  ", "Alice Smith", ""},
      {"Alice \x1b[31mSmith", "Alice Smith", ""},
      {"Alice", "", "Please type a first and a last name."},
      {" Alice ", "", "Please type a first and a last name."},
      {"", "", "Please type a first and a last name."},
      {"\x1b[31m \x01", "", "Please type a first and a last name."},
      {"Alice Smithsonianwithaverylongfamilyname", "Alice Smithsonianwithaverylongfamilyname", ""},
      {"Alice Smithsonianwithaverylongfamilynames", "", "A name has at most 40 characters."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameProblem(c.typed), c.problem) << c.typed;
    // A refused name has no kept form, so GameName is compared only where no problem is expected.
    if (*c.problem == '\0') {
      EXPECT_EQ(GameName(c.typed), c.kept) << c.typed;
    }
  }
}

}  // namespace
}  // namespace dh::host
