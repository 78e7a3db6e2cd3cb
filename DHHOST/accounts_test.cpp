#include "DHHOST/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/test_dir.h"

namespace dh::host {
namespace {

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartSodium()); }
  TestDir dir_;
  AccountFile file_;
};

TEST_F(AccountsTest, AnAccountIsFoundByItsNameAndItsPasswordOnlyMatches) {
  EXPECT_FALSE(file_.Find("Alice Smith"));
  ASSERT_TRUE(file_.Add({"Alice Smith", HashPassword("sesame"), false}));
  ASSERT_TRUE(file_.Add({"Bob Jones", HashPassword("other1"), true}));
  const auto alice = file_.Find("Alice Smith");
  ASSERT_TRUE(alice);
  EXPECT_FALSE(alice->ansi);
  EXPECT_TRUE(alice->hash.starts_with("$argon2id$"));
  EXPECT_TRUE(PasswordMatches(*alice, "sesame"));
  EXPECT_FALSE(PasswordMatches(*alice, "Sesame"));
  EXPECT_FALSE(PasswordMatches(*alice, "other1"));
  EXPECT_FALSE(file_.Find("alice smith"));
  // The file holds hashes only, and only its owner may read it.
  const std::string bytes = FileBytes(kAccountFileName);
  EXPECT_EQ(bytes.find("sesame"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(kAccountFileName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AccountsTest, ANameHasOneAccountAndANewPasswordReplacesTheOld) {
  ASSERT_TRUE(file_.Add({"Alice Smith", HashPassword("sesame"), false}));
  EXPECT_FALSE(file_.Add({"Alice Smith", HashPassword("mine00"), true}));
  EXPECT_TRUE(PasswordMatches(*file_.Find("Alice Smith"), "sesame"));
  file_.SetHash("Alice Smith", HashPassword("newone"));
  const auto alice = file_.Find("Alice Smith");
  EXPECT_TRUE(PasswordMatches(*alice, "newone"));
  EXPECT_FALSE(PasswordMatches(*alice, "sesame"));
  EXPECT_FALSE(alice->ansi);  // kept
  // A name without an account gets one.
  file_.SetHash("Carol King", HashPassword("carol1"));
  EXPECT_TRUE(PasswordMatches(*file_.Find("Carol King"), "carol1"));
  // Nothing of the rewrites is left beside the file.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);  // DHHOST.ACC and DHHOST.LCK
}

TEST_F(AccountsTest, ADamagedLineIsReportedWithItsNumber) {
  PutFile(kAccountFileName, "1\tAlice Smith\t$argon2id$x\nAlice Smith without tabs\n");
  try {
    file_.Find("Bob Jones");
    FAIL() << "no error";
  } catch (const AccountError& e) {
    EXPECT_STREQ(e.what(), "./DHHOST.ACC: line 2 is damaged");
  }
}

}  // namespace
}  // namespace dh::host
