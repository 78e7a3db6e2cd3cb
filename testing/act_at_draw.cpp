/*
 * Counts a scripted game's draws and, at the chosen one, starts a thread that runs the act on a
 * Node while the game waits until the act is ready or over. The number drawn still comes from
 * ScriptedRandom. The thread alone fills failure_, which Finish reads after joining.
 */
#include "testing/act_at_draw.h"

#include <fcntl.h>
#include <unistd.h>

#include <future>

#include "DH2SUB/utility.h"

namespace dh::testing {

ActAtDraw::~ActAtDraw() {
  if (thread_.joinable()) thread_.join();
}

int ActAtDraw::Random(int n) {
  if (++drawn_ == at_) {
    std::promise<void> going;
    std::future<void> gone = going.get_future();
    thread_ = std::thread([this, going = std::move(going)]() mutable {
      bool told = false;
      const std::function<void()> ready = [&] {
        if (told) return;
        told = true;
        going.set_value();
      };
      try {
        Node node;
        act_(node, ready);
      } catch (...) {
        failure_ = std::current_exception();
      }
      // Releases the game when the act threw or ended without calling ready; told keeps the
      // promise from being set twice, which would throw.
      ready();
    });
    gone.wait();
  }
  return ScriptedRandom::Random(n);
}

void ActAtDraw::Finish() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool LockedElsewhere(int n) {
  const int fd = ::open(kDataFileName, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  // A read lock conflicts only with a write lock, so a record others merely share counts as free.
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(n - 1) * kRecordSize;
  fl.l_len = kRecordSize;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

std::unique_ptr<Game> GameLike(Game& like, RandomSource& chance, Clock& clock) {
  auto game = std::make_unique<Game>(like.term, clock, chance);
  OpenDataFile(*game);
  game->PlayerRec = like.PlayerRec;
  game->PlayerName = like.PlayerName;
  game->MyTeam = like.MyTeam;
  game->Today = like.Today;
  game->TurnsLeft = like.TurnsLeft;
  game->CurrentSector = like.CurrentSector;
  game->WarpList = like.WarpList;
  game->LastTarget = like.LastTarget;
  return game;
}

}  // namespace dh::testing
