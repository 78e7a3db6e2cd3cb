#pragma once
// The named guards: locks on a byte far beyond the records of a file, for
// changes that span several records. They nest only in the order listed: a
// guard is taken only while every guard held stands above it here. Record
// locks come after every guard, and the records of one file held together
// are locked in ascending order, so no two nodes ever wait for each other.
// RecordFile::Lock checks this order on every lock it takes.
namespace dh {

enum Guard : int {
  kMaintenanceGuard,   // DHDATA.DAT: a whole maintenance run
  kRankingGuard,       // DHDATA.DAT: the ranking fields being rewritten, the scoreboard replaced
  kOccupantListGuard,  // DHDATA.DAT: any change of an occupant list
  kTeamGuard,          // DHDATA.DAT: a team being created (its number chosen and claimed)
  kEventFileGuard,     // DHPMSG.DAT: a change spanning its header and records
  kRadioFileGuard,     // DHRMSG.DAT: a change spanning its header and records
  kAliasFileGuard,     // DHNAME.DAT: an alias looked up and added
  kSysopLogGuard,      // DHMESG.DAT: a line appended, or a broken run's lines taken out
};

// The byte each guard locks, counted from kGuardBase in its file. Every node
// must agree on these.
constexpr int GuardByte(Guard g) {
  switch (g) {
    case kMaintenanceGuard: return 103;
    case kRankingGuard: return 102;
    case kOccupantListGuard: return 101;
    case kTeamGuard: return 104;
    case kEventFileGuard: return 1;
    case kRadioFileGuard: return 1;
    case kAliasFileGuard: return 1;
    case kSysopLogGuard: return 1;
  }
  return 0;
}

}  // namespace dh
