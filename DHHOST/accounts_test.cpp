#include "DHHOST/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DHHOST/links.h"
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

// A linked caller's player and an account never share a name, whichever
// came first.
TEST_F(AccountsTest, NoAccountTakesALinkedCallersPlayerNorALinkAnAccount) {
  LinkFile links;
  const auto none = [](const std::string&) { return false; };
  ASSERT_EQ(links.Claim({"BLUE", "Bob Jones"}, "Bob Jones", none), "");
  EXPECT_FALSE(file_.Add({"Bob Jones", HashPassword("sesame"), true}));
  EXPECT_FALSE(file_.Find("Bob Jones"));
  ASSERT_TRUE(file_.Add({"Alice Smith", HashPassword("sesame"), true}));
  EXPECT_NE(links.Claim({"BLUE", "Alice Smith"}, "Alice Smith", none), "");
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

// The file as a sysop may leave it after an edit: CR LF ends, blank lines,
// a last line without an end, and damaged lines. Each whole account logs in;
// each damaged line is named with its reason and costs only its own account.
TEST_F(AccountsTest, AHandEditedFileLosesOnlyItsDamagedLines) {
  const std::string alice = HashPassword("sesame"), bob = HashPassword("bobby1"), carol = HashPassword("carol1");
  const std::string file = "1\tAlice Smith\t" + alice + "\r\n" +  // CR LF
                           "\r\n" +                                // blank lines
                           "   \n" +                                //
                           "0\tBob Jones\t" + bob + "\n" +          //
                           "1\tDan Brown\t" + carol.substr(0, carol.size() - 3) + "\n" +  // cut short
                           "1\tEve Adams\n" +                      // cut before its hash
                           "yes\tFay Grey\t" + carol + "\n" +       //
                           "1\t\t" + carol + "\n" +                  //
                           "1\tAlice Smith\t" + carol + "\n" +      // a second Alice
                           "1\tCarol King\t" + carol;               // no line end
  PutFile(kAccountFileName, file);
  EXPECT_TRUE(PasswordMatches(*file_.Find("Alice Smith"), "sesame"));
  EXPECT_FALSE(file_.Find("Bob Jones")->ansi);
  EXPECT_TRUE(PasswordMatches(*file_.Find("Bob Jones"), "bobby1"));
  EXPECT_TRUE(PasswordMatches(*file_.Find("Carol King"), "carol1"));
  EXPECT_FALSE(file_.Find("Eve Adams"));  // her name is not whole on her line
  EXPECT_THROW(file_.Find("Fay Grey"), DamagedAccount);
  try {
    file_.Find("Dan Brown");
    ADD_FAILURE() << "no error";
  } catch (const DamagedAccount& e) {
    EXPECT_STREQ(e.what(), "./DHHOST.ACC: line 5, the account of \"Dan Brown\", cannot be used: "
                           "its password hash is damaged");
  }
  const std::vector<std::string> problems = {
      "DHHOST.ACC line 5 cannot be read: its password hash is damaged; "
      "\"Dan Brown\" cannot log in until DHHOST --reset gives a password",
      "DHHOST.ACC line 6 cannot be read: it is not a colour flag, a name and a password hash, apart by tabs; "
      "the line is passed over",
      "DHHOST.ACC line 7 cannot be read: its colour flag is not 0 or 1; "
      "\"Fay Grey\" cannot log in until DHHOST --reset gives a password",
      "DHHOST.ACC line 8 cannot be read: it has no name; the line is passed over",
      "DHHOST.ACC line 9 cannot be read: it repeats the account of \"Alice Smith\" on line 1, which counts; "
      "the line is passed over",
  };
  EXPECT_EQ(file_.Problems(), problems);
  // A damaged name cannot be taken by a new account, and another account's
  // change keeps every line as the sysop left it.
  EXPECT_FALSE(file_.Add({"Dan Brown", HashPassword("mine00"), true}));
  ASSERT_TRUE(file_.Add({"Gil Hart", HashPassword("gilgil"), true}));
  const std::string kept = FileBytes(kAccountFileName);
  EXPECT_TRUE(kept.starts_with("1\tAlice Smith\t" + alice + "\n\n   \n0\tBob Jones\t")) << kept;
  EXPECT_NE(kept.find("\n1\tEve Adams\n"), std::string::npos) << kept;
  // The sysop mends a damaged account by giving it a password.
  file_.SetHash("Dan Brown", HashPassword("danny1"));
  EXPECT_TRUE(PasswordMatches(*file_.Find("Dan Brown"), "danny1"));
  EXPECT_EQ(file_.Problems().size(), problems.size() - 1);
}

}  // namespace
}  // namespace dh::host
