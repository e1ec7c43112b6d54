#include "ReportSpool.h"

#include <cstdio>
#include <set>

#include "FileSystem.h"
#include "TextHelpers.h"

// The file is lines: "R LENGTH BODY" a kept report, "A UDID" a report since taken,
// "D COUNT" reports dropped. A record is appended by one write; one cut short by the
// end of the process has the wrong length, or a udid that names no report, and is
// passed over. The next record starts a line of its own.

namespace {

// The lock file's bytes: one for the file work, one for the right to send.
constexpr unsigned kFileSlot = 0;
constexpr unsigned kSendingSlot = 1;

// Taken reports' lines the file may collect before it is written anew without them.
constexpr std::size_t kCompactAfter = 64;

std::string recordLine(const std::string& body) { return "R " + std::to_string(body.size()) + " " + body + "\n"; }

bool appendText(const std::string& file, const std::string& text) {
  std::FILE* stream = std::fopen(file.c_str(), "ab");
  if (!stream) return false;
  // One write for the record: unbuffered, it is not split at a buffer's size.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fclose(stream) == 0 && written;
}

}  // namespace

struct ReportSpool::Content {
  std::vector<std::string> bodies;  // kept, oldest first
  long dropped = 0;
  std::size_t takenLines = 0;
  bool endsWhole = true;  // empty, or its last line ended
};

std::string udidOf(const std::string& body) {
  const std::string key = "udid=";
  for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1)) {
    if (at != 0 && body[at - 1] != '&') continue;
    const std::size_t start = at + key.size();
    return body.substr(start, body.find('&', start) - start);
  }
  return {};
}

ReportSpool::ReportSpool(std::string file, std::string lockFile, SpoolLimits limits)
    : m_file(std::move(file)), m_lockFile(std::move(lockFile)), m_limits(limits) {}

ReportSpool::Content ReportSpool::read() const {
  Content content;
  const std::string text = readWholeFile(m_file).value_or(std::string());
  content.endsWhole = text.empty() || text.back() == '\n';
  std::vector<std::string> records;
  std::set<std::string> taken;
  // A record cut short before its line end has the wrong length; one cut at its line
  // end is whole.
  for (const std::string_view line : splitLines(text)) {
    if (line.size() < 2 || line[1] != ' ') continue;
    const std::string_view rest = line.substr(2);
    if (line[0] == 'A') {
      taken.emplace(rest);
      ++content.takenLines;
    } else if (line[0] == 'D') {
      content.dropped += static_cast<long>(parseDecimal(rest).value_or(0));
    } else if (line[0] == 'R') {
      const std::size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) continue;
      const std::optional<std::int64_t> length = parseDecimal(rest.substr(0, blank));
      const std::string_view body = rest.substr(blank + 1);
      if (length && static_cast<std::size_t>(*length) == body.size()) records.emplace_back(body);
    }
  }
  for (std::string& body : records)
    if (!taken.count(udidOf(body))) content.bodies.push_back(std::move(body));
  return content;
}

void ReportSpool::rewrite(const Content& content) const {
  if (content.bodies.empty() && content.dropped == 0) {
    std::remove(m_file.c_str());
    return;
  }
  std::string text = content.dropped ? "D " + std::to_string(content.dropped) + "\n" : std::string();
  for (const std::string& body : content.bodies) text += recordLine(body);
  writeWholeFile(m_file, text);
}

void ReportSpool::append(const std::string& body) {
  if (body.empty() || body.find_first_of("\r\n") != std::string::npos) return;
  const SpoolLock lock(m_lockFile, kFileSlot, true);
  if (!lock.held()) return;
  Content content = read();
  content.bodies.push_back(body);
  std::size_t bytes = 0;
  for (const std::string& kept : content.bodies) bytes += kept.size();
  std::size_t first = 0;
  while (content.bodies.size() - first > m_limits.reports || bytes > m_limits.bytes) {
    bytes -= content.bodies[first].size();
    ++first;
  }
  if (first == 0 && content.takenLines < kCompactAfter) {
    // After a record cut short, the new one starts a line of its own.
    appendText(m_file, (content.endsWhole ? "" : "\n") + recordLine(body));
    return;
  }
  content.bodies.erase(content.bodies.begin(), content.bodies.begin() + static_cast<std::ptrdiff_t>(first));
  content.dropped += static_cast<long>(first);
  rewrite(content);
}

std::unique_ptr<SpoolLock> ReportSpool::claimSending() const {
  auto lock = std::make_unique<SpoolLock>(m_lockFile, kSendingSlot, false);
  return lock->held() ? std::move(lock) : nullptr;
}

std::vector<std::string> ReportSpool::kept() const {
  const SpoolLock lock(m_lockFile, kFileSlot, true);
  return lock.held() ? read().bodies : std::vector<std::string>();
}

void ReportSpool::remove(const std::string& body) {
  const std::string udid = udidOf(body);
  const SpoolLock lock(m_lockFile, kFileSlot, true);
  if (!lock.held() || udid.empty()) return;
  Content content = read();
  const auto erased = std::erase_if(content.bodies, [&](const std::string& kept) { return udidOf(kept) == udid; });
  if (erased == 0) return;
  if ((content.bodies.empty() && content.dropped == 0) || content.takenLines + 1 >= kCompactAfter)
    rewrite(content);
  else
    appendText(m_file, (content.endsWhole ? "A " : "\nA ") + udid + "\n");
}

long ReportSpool::takeDropped() {
  const SpoolLock lock(m_lockFile, kFileSlot, true);
  if (!lock.held()) return 0;
  Content content = read();
  const long dropped = content.dropped;
  if (dropped == 0) return 0;
  content.dropped = 0;
  rewrite(content);
  return dropped;
}
