#pragma once
// Text files of the game directory: lines ended by CR LF, fields separated
// by commas, blanks around a field ignored, a quoted field unquoted.
#include <string>
#include <vector>

#include "store/replace_file.h"

namespace dh {

// The sysop log and the news, both line files.
inline constexpr const char* kSysopLogName = "DHMESG.DAT";
inline constexpr const char* kNewsFileName = "DHNEWS.DAT";

// All lines of a file (CR LF or LF ends a line). A missing file is error 53.
std::vector<std::string> ReadTextLines(const std::string& path);
// The comma-separated fields of one line.
std::vector<std::string> SplitFields(const std::string& line);
// Appends the lines, each followed by CR LF, in one write so that lines of
// several nodes never interleave; creates the file when missing.
void AppendTextLines(const std::string& path, const std::vector<std::string>& lines);
// Appends the text as it stands (no line end added); creates the file when missing.
void AppendText(const std::string& path, const std::string& text);
// Replaces the file by the lines, each followed by CR LF, through
// ReplaceFile (store/replace_file.h), as `how` asks; false when it kept the
// old file.
bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines, const Replacing& how = {});
bool FileExists(const std::string& path);
// Creates the file empty when it is missing (for a lock on it).
void CreateIfMissing(const std::string& path);

}  // namespace dh
