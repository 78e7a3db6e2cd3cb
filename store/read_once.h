#pragma once
// A pass that reads many records of a file once, such as the checker's,
// reads them with one read system call instead of through the file's map: a
// map costs setting up and tearing down each page it touches, which for
// records read once costs more than the copy itself.
#include <cstdint>
#include <span>

#include "store/record_file.h"

namespace dh {

// Records first ... last (first <= last) into `into`, which holds room for
// them, under one shared lock over them taken for the read. A record the
// file does not hold whole is error 63, as for RecordFile::ReadRange.
void ReadRangeOnce(RecordFile& file, int first, int last, std::span<std::uint8_t> into);

}  // namespace dh
