#pragma once
// The archive's loggers, one per step of the archive ("addDocToArchive",
// "createBinaryArchive", ...). Their warnings and errors always pass; their debug lines, which
// trace every field written and every block read, only while the diagnostic-logger bit of the
// log flags is set.
#include <spdlog/logger.h>

namespace orvanta::archive_log {

// The logger of that name, at the level the log flags give it now. `name` must be a literal:
// each name is made once and kept.
spdlog::logger& logger(const char* name);

}  // namespace orvanta::archive_log
