// The teams' records: a team's members are the players on it, and it is in
// use while it has any.
#include <memory>

#include "DHCHECK/checker.h"

namespace dh::checker {
namespace {

// The members of every team, by team number, from one pass over the players
// as they stand now.
std::vector<int> Members(DataFile& data) {
  const RecordMap& m = data.map();
  std::vector<int> count(static_cast<std::size_t>(m.team_record_count) + 1, 0);
  data.ViewPlayers([&](int, const PlayerRecord& r) { CountTeamPlace(m, r, count); });
  return count;
}

}  // namespace

// The mends count the members again from the records as they stand when the
// first of them runs, in one read of the players shared by all of them.
void CheckTeams(Universe& u, Findings& found) {
  const std::vector<int>& count = u.team_members;
  const auto now = std::make_shared<std::vector<int>>();
  for (int t = 1; t <= u.Map().team_record_count; ++t) {
    const TeamRecord& r = u.teams[t];
    if (r.members() == count[t] && r.active() == (count[t] > 0 ? 1 : 0)) continue;
    found.Mend("team " + N(t) + ": counts " + Plural(r.members(), "member", "members") + " and is marked " +
                   (r.active() == 1 ? "in use" : "free") + ", but " + Plural(count[t], "player is", "players are") +
                   " on it",
               "recounted the members of team " + N(t), [&u, t, now] {
                 if (now->empty()) *now = Members(*u.data);
                 const int members = (*now)[t];
                 u.data->UpdateTeam(t, [members](TeamRecord& rec) {
                   rec.set_members(members);
                   rec.set_active(members > 0 ? 1 : 0);
                 });
               });
  }
}

}  // namespace dh::checker
