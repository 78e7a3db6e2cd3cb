#pragma once
// A file replaced whole (the scoreboard, the text files, the accounts, the
// host key, a node's drop file): the new bytes are written under a temporary
// name in the same folder and flushed to disk, the temporary file is renamed
// over the old one, and the folder is flushed, so that a reader on another
// node, or the file after a crash, is either the old file or the new one
// whole, never a mixture or an empty file.
#include <sys/types.h>
#include <time.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dh {

// What a replacement may be given besides its bytes: the new file's
// modification time (else the time it is written); a last word, called with
// the new bytes on disk just before they take the old file's place (false
// there leaves the old file as it is); what to do once they have taken it,
// before the folder is flushed; and whether to flush at all: a file made
// anew at every call from what is kept elsewhere (a node's drop file, the
// scoreboard), which a crash may leave old, or on some file systems empty,
// until the next call makes it again, need not wait for the disk. Unflushed,
// readers still see the old file or the new one whole, never a mixture.
struct Replacing {
  std::optional<timespec> modified;
  std::function<bool()> before_rename;
  std::function<void()> after_rename;
  bool flushed = true;
};

// Replaces path by bytes, made with the given permission bits (less the
// process's umask); false when before_rename kept the old file. A failure
// leaves the old file as it was and no temporary file behind, and throws
// RunTimeError with the error number of the failing call (store/fault.h).
bool ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode = 0664, const Replacing& how = {});

}  // namespace dh
