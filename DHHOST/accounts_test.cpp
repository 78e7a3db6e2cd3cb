#include "DHHOST/accounts.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <string_view>

#include "DHHOST/limits.h"
#include "DHHOST/links.h"
#include "testing/test_dir.h"

namespace dh::host {
namespace {

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartSodium()); }
  TestDir dir_;
  AccountFile file_;
  CheckRegion region_;
};

TEST_F(AccountsTest, AnAccountIsFoundByItsNameAndItsPasswordOnlyMatches) {
  EXPECT_FALSE(file_.Find("Alice Smith"));
  ASSERT_TRUE(file_.Add({"Alice Smith", HashPassword("sesame"), false}));
  ASSERT_TRUE(file_.Add({"Bob Jones", HashPassword("other1"), true}));
  const auto alice = file_.Find("Alice Smith");
  ASSERT_TRUE(alice);
  EXPECT_FALSE(alice->ansi);
  EXPECT_TRUE(alice->hash.starts_with("$argon2id$"));
  EXPECT_TRUE(PasswordMatches(*alice, "sesame", region_));
  EXPECT_FALSE(PasswordMatches(*alice, "Sesame", region_));
  EXPECT_FALSE(PasswordMatches(*alice, "other1", region_));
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
  EXPECT_TRUE(PasswordMatches(*file_.Find("Alice Smith"), "sesame", region_));
  file_.SetHash("Alice Smith", HashPassword("newone"));
  const auto alice = file_.Find("Alice Smith");
  EXPECT_TRUE(PasswordMatches(*alice, "newone", region_));
  EXPECT_FALSE(PasswordMatches(*alice, "sesame", region_));
  EXPECT_FALSE(alice->ansi);  // kept
  // A name without an account gets one.
  file_.SetHash("Carol King", HashPassword("carol1"));
  EXPECT_TRUE(PasswordMatches(*file_.Find("Carol King"), "carol1", region_));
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
  EXPECT_TRUE(PasswordMatches(*file_.Find("Alice Smith"), "sesame", region_));
  EXPECT_FALSE(file_.Find("Bob Jones")->ansi);
  EXPECT_TRUE(PasswordMatches(*file_.Find("Bob Jones"), "bobby1", region_));
  EXPECT_TRUE(PasswordMatches(*file_.Find("Carol King"), "carol1", region_));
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
  EXPECT_TRUE(PasswordMatches(*file_.Find("Dan Brown"), "danny1", region_));
  EXPECT_EQ(file_.Problems().size(), problems.size() - 1);
}

// A hash at the host's own limits is checked on the caller's region, which
// it makes once and keeps; its answer is libsodium's for the same hash.
TEST_F(AccountsTest, AHostHashIsCheckedOnTheRegionAsLibsodiumChecksIt) {
  const std::string long_one(kLogInLineLimit, 'x');
  for (const std::string& password : {std::string("sesame"), std::string("caf\xc3\xa9 \x01!"), long_one}) {
    SCOPED_TRACE(password);
    const Account account{"Alice Smith", HashPassword(password), true};
    CheckRegion region;
    EXPECT_TRUE(PasswordMatches(account, password, region));
    ASSERT_TRUE(region);
    const std::uint8_t* made = region.get();
    const std::string wrongs[] = {password + "x", password.substr(0, password.size() - 1), "X" + password.substr(1)};
    for (const std::string& wrong : wrongs) {
      EXPECT_FALSE(PasswordMatches(account, wrong, region)) << wrong;
      EXPECT_NE(::crypto_pwhash_str_verify(account.hash.c_str(), wrong.data(), wrong.size()), 0);
    }
    EXPECT_EQ(region.get(), made);  // the same memory for every check
  }
}

// A whole hash at other limits than the host's is checked by libsodium by
// the limits it names, and the region is given back before it maps its own.
TEST_F(AccountsTest, AHashAtOtherLimitsIsCheckedByLibsodium) {
  char quick[crypto_pwhash_STRBYTES];
  ASSERT_EQ(::crypto_pwhash_str(quick, "sesame", 6, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
  PutFile(kAccountFileName, std::string("1\tAlice Smith\t") + quick + "\n");
  const auto alice = file_.Find("Alice Smith");
  ASSERT_TRUE(alice);
  EXPECT_TRUE(PasswordMatches(*alice, "sesame", region_));
  EXPECT_FALSE(region_);
  region_.reset(new std::uint8_t[1]);
  EXPECT_FALSE(PasswordMatches(*alice, "sesame1", region_));
  EXPECT_FALSE(region_);
  EXPECT_TRUE(file_.Problems().empty());
}

// Every hash the host does not write, however close, matches no password
// (each is made from a real hash of the one tried) and marks its account's
// line damaged.
TEST_F(AccountsTest, AHashNotAsTheHostWritesItMatchesNothing) {
  const std::string h = HashPassword("sesame");
  ASSERT_TRUE(h.starts_with("$argon2id$v=19$m=65536,t=2,p=1$")) << h;
  const std::string limits = "$argon2id$v=19$m=65536,t=2,p=1$";
  const std::size_t salt_at = limits.size(), hash_at = h.rfind('$') + 1;
  const std::string salt = h.substr(salt_at, hash_at - 1 - salt_at), hash = h.substr(hash_at);
  ASSERT_EQ(salt.size(), 22u);
  ASSERT_EQ(hash.size(), 43u);
  // The same bytes in base64 whose unused low bits are set.
  const auto loose = [](std::string field, unsigned bits) {
    constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    field.back() = kDigits[kDigits.find(field.back()) | bits];
    return field;
  };
  char argon2i[crypto_pwhash_STRBYTES];
  ASSERT_EQ(::crypto_pwhash_argon2i_str(argon2i, "sesame", 6, crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE),
            0);
  ASSERT_EQ(::crypto_pwhash_str_verify(argon2i, "sesame", 6), 0);
  const std::vector<std::string> refused = {
      "",
      "$",
      limits,
      h.substr(0, h.size() - 1),                                    // cut short
      h + "A",                                                      // one character more
      h + "=",                                                      // padded
      limits + salt + "==$" + hash,                                 // padded salt
      limits + salt.substr(1) + "$" + hash,                         // short salt
      limits + salt + "$" + hash + "$",                             // a field more
      limits + salt + "$$" + hash,                                  //
      limits + loose(salt, 1) + "$" + hash,                         // loose base64
      limits + salt + "$" + loose(hash, 1),                         //
      limits + salt + "$" + hash.substr(0, 20) + "-" + hash.substr(21),  // URL-safe digit
      h + std::string(1, '\0'),                                     // a NUL after
      " " + h,                                                      //
      argon2i,                                                      // another algorithm
      "$argon2d$" + h.substr(10),                                   //
      "$argon2id$v=16$" + h.substr(15),                             // another version
      "$argon2id$" + h.substr(15),                                  // no version
      "$argon2id$v=19$m=065536,t=2,p=1$" + salt + "$" + hash,       // leading zero
      "$argon2id$v=19$m=+65536,t=2,p=1$" + salt + "$" + hash,       // sign
      "$argon2id$v=19$m=65536,t=02,p=1$" + salt + "$" + hash,       //
      "$argon2id$v=19$m=65536,t=2,p=0$" + salt + "$" + hash,        // no lanes
      "$argon2id$v=19$m=4294967296,t=2,p=1$" + salt + "$" + hash,   // beyond 32 bits
      "$argon2id$v=19$t=2,m=65536,p=1$" + salt + "$" + hash,        // other order
      "$argon2id$v=19$m=65536,t=2,p=1,k=1$" + salt + "$" + hash,    // a limit more
      "$argon2id$v=19$m=65536,t=2$" + salt + "$" + hash,            // a limit less
      "$2b$12$" + salt + hash.substr(0, 31),                        // bcrypt
  };
  std::string file;
  for (std::size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(PasswordMatches({"Alice Smith", refused[i], true}, "sesame", region_)) << refused[i];
    file += "1\tCaller " + std::to_string(i) + "\t" + refused[i] + "\n";
  }
  PutFile(kAccountFileName, file);
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_THROW(file_.Find("Caller " + std::to_string(i)), DamagedAccount) << refused[i];
  }
  EXPECT_FALSE(region_);  // none of them came to a check
  EXPECT_TRUE(PasswordMatches({"Alice Smith", h, true}, "sesame", region_));
}

}  // namespace
}  // namespace dh::host
