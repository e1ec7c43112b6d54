/*
 * Writes the header that starts each log line, "YYYY-MM-DD HH:MM:SS.mmm [thread] LEVEL ", into a
 * RecordStream that clips every write to its room. Each thread keeps a LocalHourCache, so one
 * local-time conversion serves a whole window in which local time is the hour's start plus an
 * offset. The texts of the current second and of the thread id are rebuilt only when those change.
 * The decimal writer takes two digits at a time from a pair table.
 */
#include "LogLine.h"

#include <cstring>

#include "Console.h"
#include "SystemClock.h"

namespace {

// These are indexed by level; writeLineHeader reads them only after validLevel has passed.
const char* const kLevelTexts[] = {"LOG_TRACE", "LOG_DEBUG", "LOG_INFO ", "LOG_WARN ",
                                   "LOG_ERROR", "LOG_ALARM", "LOG_FATAL"};
const int kLevelLengths[] = {9, 9, 8, 8, 9, 9, 9};
const uint16_t kLevelAttributes[] = {0,
                                     0,
                                     CONSOLE_BLUE | CONSOLE_GREEN,
                                     CONSOLE_GREEN | CONSOLE_RED,
                                     CONSOLE_RED,
                                     CONSOLE_GREEN,
                                     CONSOLE_RED | CONSOLE_BLUE};

// A stream writes a number only while 65 bytes of room are left.
constexpr int32_t kTextRoom = 96;

// Entries 2n and 2n+1 are the two digits of n for 0..99; for 47 they are '4' and '7' at 94 and 95.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

bool validLevel(int32_t level) { return level >= LOG_TRACE && level <= LOG_FATAL; }

// One local hour of the calling thread: local time at `hourStart` is year-month-day hour:00:00,
// and the mapping is linear for every time in [validFrom, validUntil). The header text of
// the last second and of the thread's id are kept beside it, as most lines of a thread
// fall in the second of the line before and every one has the same id.
struct LocalHourCache {
  int64_t validFrom = 0;
  int64_t validUntil = 0;
  int64_t hourStart = 0;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int64_t second = 0;
  int32_t secondTextLength = 0;  // 0 until the first line
  char secondText[kTextRoom];    // "2024-03-05 14:07:09."
  uint32_t threadId = 0;
  int32_t threadTextLength = 0;  // 0 until the first line
  char threadText[kTextRoom];    // " [4321] "
};

// There is one cache per thread, so it is read and written without a lock.
thread_local LocalHourCache t_hour;

bool sameLocalHour(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday && a.tm_hour == b.tm_hour;
}

void refreshLocalHour(LocalHourCache& cache, int64_t time) {
  std::tm local{};
  // When conversion fails, the fields of 1970-01-01 00:00:00 are used, so hourStart equals time.
  if (!toLocalTime(time, local)) {
    local = std::tm{};
    local.tm_year = 70;
    local.tm_mday = 1;
  }
  cache.year = local.tm_year + 1900;
  cache.month = local.tm_mon + 1;
  cache.day = local.tm_mday;
  cache.hour = local.tm_hour;
  // At 14:07:09 local time, hourStart is time - 429, the second of 14:00:00.
  cache.hourStart = time - local.tm_min * 60 - local.tm_sec;
  cache.validFrom = cache.hourStart;
  cache.validUntil = cache.hourStart + 3600;
  // An offset change inside the hour (zones that shift by half an hour) breaks the
  // linear mapping: then trust only the current minute.
  std::tm first{}, last{};
  // The window covers the whole hour only when its first and last seconds convert to the same hour
  // at :00:00 and :59:59.
  if (!toLocalTime(cache.validFrom, first) || !toLocalTime(cache.validUntil - 1, last) ||
      !sameLocalHour(first, local) || !sameLocalHour(last, local) || first.tm_min != 0 || first.tm_sec != 0 ||
      last.tm_min != 59 || last.tm_sec != 59) {
    cache.validFrom = time - local.tm_sec;
    cache.validUntil = cache.validFrom + 60;
  }
}

}  // namespace

void RecordStream::writeText(const char* text, size_t length) {
  const size_t room = static_cast<size_t>(m_end - m_pos);
  if (length > room) length = room;
  memcpy(m_pos, text, length);
  m_pos += length;
}

// This needs two bytes of room, so a single character never fills the buffer's last byte.
void RecordStream::writeChar(char c) {
  if (m_end - m_pos > 1) *m_pos++ = c;
}

void RecordStream::writeUnsigned(uint64_t value, int minWidth, int base) {
  // A number takes at most 64 characters, zero padding included. With fewer than 65 bytes left, it
  // is dropped whole rather than cut.
  if (m_end - m_pos < 65) return;
  char digits[64];
  char* p = digits + sizeof digits;
  if (base == 16) {
    do {
      *--p = "0123456789ABCDEF"[value & 15];
      value >>= 4;
    } while (value != 0);
  } else {
    // Two decimal digits per division: 1234 writes "34" from pair 68, then "12" from pair 24.
    while (value >= 100) {
      const unsigned pair = static_cast<unsigned>(value % 100) * 2;
      value /= 100;
      *--p = kDigitPairs[pair + 1];
      *--p = kDigitPairs[pair];
    }
    if (value >= 10) {
      const unsigned pair = static_cast<unsigned>(value) * 2;
      *--p = kDigitPairs[pair + 1];
      *--p = kDigitPairs[pair];
    } else {
      *--p = static_cast<char>('0' + value);
    }
  }
  int length = static_cast<int>(digits + sizeof digits - p);
  // Zeros pad up to minWidth, capped at 64 characters, so 7 at width 3 gives "007".
  for (; length < minWidth && length < 64; ++length) *m_pos++ = '0';
  const size_t count = static_cast<size_t>(digits + sizeof digits - p);
  memcpy(m_pos, p, count);
  m_pos += count;
}

void RecordStream::writeSigned(int64_t value) {
  if (value < 0) {
    writeChar('-');
    // Negating in unsigned arithmetic keeps INT64_MIN in range, because its magnitude,
    // 9223372036854775808, fits in uint64_t.
    writeUnsigned(0 - static_cast<uint64_t>(value));
  } else {
    writeUnsigned(static_cast<uint64_t>(value));
  }
}

void RecordStream::writePointer(const void* pointer) { writeUnsigned(reinterpret_cast<uintptr_t>(pointer), 8, 16); }

uint16_t levelConsoleAttribute(int32_t level) { return validLevel(level) ? kLevelAttributes[level] : 0; }

void writeLineHeader(RecordStream& stream, int64_t time, uint32_t milliseconds, uint32_t threadId, int32_t level) {
  LocalHourCache& cache = t_hour;
  // The length check makes the first line build its text even at time 0, which would otherwise
  // match the cache's initial second.
  if (cache.secondTextLength == 0 || time != cache.second) {
    // Only a time outside the window converts again; other seconds are derived from hourStart.
    if (time < cache.validFrom || time >= cache.validUntil) refreshLocalHour(cache, time);
    // An intoHour of 429 gives minutes 7 and seconds 9.
    const int64_t intoHour = time - cache.hourStart;
    RecordStream out(cache.secondText, cache.secondText + sizeof cache.secondText);
    out.writeUnsigned(static_cast<uint64_t>(cache.year), 4);
    out.writeChar('-');
    out.writeUnsigned(static_cast<uint64_t>(cache.month), 2);
    out.writeChar('-');
    out.writeUnsigned(static_cast<uint64_t>(cache.day), 2);
    out.writeChar(' ');
    out.writeUnsigned(static_cast<uint64_t>(cache.hour), 2);
    out.writeChar(':');
    out.writeUnsigned(static_cast<uint64_t>(intoHour / 60), 2);
    out.writeChar(':');
    out.writeUnsigned(static_cast<uint64_t>(intoHour % 60), 2);
    out.writeChar('.');
    cache.second = time;
    cache.secondTextLength = out.written();
  }
  // The same length check means thread id 0 is still written on a thread's first line.
  if (cache.threadTextLength == 0 || threadId != cache.threadId) {
    RecordStream out(cache.threadText, cache.threadText + sizeof cache.threadText);
    out.writeChar(' ');
    out.writeChar('[');
    out.writeUnsigned(threadId, 4);
    out.writeChar(']');
    out.writeChar(' ');
    cache.threadId = threadId;
    cache.threadTextLength = out.written();
  }

  stream.writeText(cache.secondText, static_cast<size_t>(cache.secondTextLength));
  stream.writeUnsigned(milliseconds, 3);
  stream.writeText(cache.threadText, static_cast<size_t>(cache.threadTextLength));
  // An unknown level writes no name but still gets the separating space.
  if (validLevel(level)) stream.writeText(kLevelTexts[level], static_cast<size_t>(kLevelLengths[level]));
  stream.writeChar(' ');
}
