#pragma once
// The drop file a bulletin board writes for a door: DOOR32.SYS, DOOR.SYS or
// DORINFOn.DEF, told apart by the file's name in any case.
#include <string>

namespace dh {

// Who is calling, as the board tells it.
struct CallerInfo {
  std::string first_name, last_name;
  std::string sysop_first_name, sysop_last_name;
  std::string board_name;
  bool ansi = false;
  int minutes_left = 0;  // 0 or less: the board sets no limit
};

struct DropFile {
  CallerInfo caller;
  // A DOOR32.SYS of comm type 2 names the telnet socket, the handle of its
  // line 2; MakeKit checks that the board did hand one over.
  bool names_socket = false;
  int socket = -1;
};

// Reads the drop file at path; when no file of that exact name exists, one of
// the same name in another case in the same folder is read. Throws
// DropFileError naming the file and what is wrong.
DropFile ReadDropFile(const std::string& path);

// Splits a full name at its first blank: "Mary Ann Lee" is "Mary" "Ann Lee".
void SplitName(const std::string& name, std::string& first, std::string& last);

}  // namespace dh
