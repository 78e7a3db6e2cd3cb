// The teams' records: a team's members are the players on it, and it is in
// use while it has any.
#include "DHCHECK/checker.h"

namespace dh::checker {
namespace {

// The players on team t, each record as player(p) gives it.
template <class Player>
int Members(const RecordMap& m, int t, Player player) {
  int count = 0;
  for (int p = 2; p <= m.last_player_record; ++p) {
    const PlayerRecord& r = player(p);
    if (!r.empty() && r.on_team() == 1 && r.team() == t) ++count;
  }
  return count;
}

}  // namespace

// The mend counts the members again as the records stand when it runs.
void CheckTeams(Universe& u, Findings& found) {
  for (int t = 1; t <= u.Map().team_record_count; ++t) {
    const int count = Members(u.Map(), t, [&u](int p) -> const PlayerRecord& { return u.players[p]; });
    const TeamRecord& r = u.teams[t];
    if (r.members() == count && r.active() == (count > 0 ? 1 : 0)) continue;
    found.Mend("team " + N(t) + ": counts " + Plural(r.members(), "member", "members") + " and is marked " +
                   (r.active() == 1 ? "in use" : "free") + ", but " + Plural(count, "player is", "players are") +
                   " on it",
               "recounted the members of team " + N(t), [&u, t] {
                 const int now = Members(u.Map(), t, [&u](int p) { return u.data->ReadPlayer(p); });
                 u.data->UpdateTeam(t, [now](TeamRecord& rec) {
                   rec.set_members(now);
                   rec.set_active(now > 0 ? 1 : 0);
                 });
               });
  }
}

}  // namespace dh::checker
