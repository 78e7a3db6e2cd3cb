/*
 * Cleans and splits a typed name by the same steps in both functions, so a name NameProblem passes
 * is one GameName need not cut short.
 */
#include "DHHOST/names.h"

#include "DH2SUB/utility.h"
#include "door/drop_file.h"
#include "store/raw_record.h"

namespace dh::host {

std::string GameName(const std::string& typed) {
  std::string first, last;
  SplitName(PrintableText(WithoutEscapes(typed)), first, last);
  Capitalise(first);
  Capitalise(last);
  return (first + " " + last).substr(0, kTextWidth);
}

std::string NameProblem(const std::string& typed) {
  std::string first, last;
  SplitName(PrintableText(WithoutEscapes(typed)), first, last);
  if (first.empty() || last.empty()) return "Please type a first and a last name.";
  // The 1 is the blank GameName puts between the two names.
  if (first.size() + 1 + last.size() > static_cast<std::size_t>(kTextWidth)) {
    return "A name has at most " + std::to_string(kTextWidth) + " characters.";
  }
  return "";
}

}  // namespace dh::host
