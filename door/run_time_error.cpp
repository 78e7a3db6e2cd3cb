#include "door/run_time_error.h"

#include "store/num.h"

namespace dh {
namespace {

const char* Description(int number) {
  switch (number) {
    case kFileNotFound:
      return "File not found";
    case kCommPortError:
      return "Comm Port I/O Error";
    case kBadRecordNumber:
      return "Bad record number";
    case kBadFileName:
      return "Bad file name specified";
    case kPermissionDenied:
      return "Permission denied";
    default:
      return nullptr;  // the text last placed in KitOutput stands
  }
}

// One line of the report, sent at once; when the link fails under it, the
// line goes to the local screen instead.
void Report(Terminal& term) {
  try {
    term.ReportFault();
    term.kit.Flush();
  } catch (...) {
    term.kit.block.OnLine = 0;
    term.ReportFault();
  }
}

}  // namespace

int OnRunTimeError(Terminal& term, const RunTimeError& error) {
  Kit& kit = term.kit;
  if (const char* description = Description(error.number())) kit.block.KitOutput = description;
  Report(term);
  kit.block.KitOutput = "Please notify SysOp: Pgm failure in Main Module of " + kit.block.ProgramTitle;
  Report(term);
  kit.block.KitOutput = "Error # " + Num(error.number()) + "in line " + Num(error.line());
  Report(term);
  kit.ShowLocal(error.what());
  kit.retry.expected_error = error.number();
  kit.retry.retry_count = -1;
  try {
    kit.KitLeave();
  } catch (...) {
    // The call is over however the leave ended.
  }
  return 1;
}

int OnUnexpectedError(Terminal& term, const std::string& detail, std::source_location where) {
  term.kit.block.KitOutput = "Internal error";
  return OnRunTimeError(term, RunTimeError(kInternalError, detail, where));
}

}  // namespace dh
