#include "DH2SUB/utility.h"

#include <gtest/gtest.h>

#include "testing/universe.h"

namespace dh {
namespace {

TEST(Capitalise, WordsStartAtEveryNonLetter) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"jOHN o'MALLEY-smith", "John O'Malley-Smith"},
      {"3rd fleet", "3Rd Fleet"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string t = c.in;
    Capitalise(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST(OpenDataFile, ReadsTheRecordMapOfTheFixture) {
  testing::Universe u;
  EXPECT_EQ(u.game.Map().P, 11);
  EXPECT_EQ(u.game.Map().sectors(), 20);
}

}  // namespace
}  // namespace dh
