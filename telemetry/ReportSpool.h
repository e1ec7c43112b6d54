// Reports the collector has not taken, kept in a file of the data folder until it has:
// appended whole or not at all, sent again in their order, removed once taken. The
// file is bounded; past its bounds the oldest are dropped and counted.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SpoolLock.h"

struct SpoolLimits {
  std::size_t reports = 1000;
  std::size_t bytes = 1 << 20;  // of the kept bodies
};
inline constexpr SpoolLimits kSpoolLimits{};

// The udid a report body carries (its "udid" field); empty when it has none.
std::string udidOf(const std::string& body);

class ReportSpool {
 public:
  // The spool in `file`, its lock in `lockFile`. Every call below holds the lock for
  // its file work only, so two processes may share one spool.
  ReportSpool(std::string file, std::string lockFile, SpoolLimits limits = kSpoolLimits);

  // Keeps `body` after the others; a body of more than one line is not kept (the
  // records are lines). Past the bounds the oldest are dropped and counted.
  void append(const std::string& body);

  // The right to send kept reports, held by one owner at a time across all processes:
  // none when another holds it. Whoever sends holds it from `kept` to `remove`, so no
  // report goes out twice.
  std::unique_ptr<SpoolLock> claimSending() const;

  // The kept reports, oldest first.
  std::vector<std::string> kept() const;

  // The report carrying the udid of `body` was taken: it is no longer kept (the file
  // goes once nothing is left in it).
  void remove(const std::string& body);

  // How many reports have been dropped since the count was last taken, and zero from now.
  long takeDropped();

 private:
  struct Content;
  Content read() const;
  void rewrite(const Content& content) const;

  std::string m_file;
  std::string m_lockFile;
  SpoolLimits m_limits;
};
