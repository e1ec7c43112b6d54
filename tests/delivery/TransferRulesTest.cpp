/*
 * Table-driven checks cover four pieces of the package transfer: header lines parsed into a
 * ResponseHead, a PackageRecord written to text and read back, the LowSpeedFloor judged at fake
 * steady_clock times, and the retry pause table and limits. Each table case runs under
 * SCOPED_TRACE, so a failed expectation names its case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "LowSpeedFloor.h"
#include "PackageRecord.h"
#include "PackageTransfer.h"
#include "ResponseHead.h"

// An expected length or range value of -1 marks a field the head did not take, whether it was
// absent or refused; a weak ETag yields to the Last-Modified date, while a strong one wins over
// it.
TEST(ResponseHead, ReadsWhatTheTransferNeeds) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    long status;
    std::string validator;
    std::int64_t length, rangeFirst, rangeTotal;
  } cases[] = {
      // clang-format off
      {"strong ETag before the date",
       {"HTTP/1.1 200 OK\r\n", "ETag: \"v1\"\r\n", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n",
        "Content-Length: 12\r\n"},
       200, "\"v1\"", 12, -1, -1},
      {"weak ETag: the date", {"HTTP/1.1 200 OK\r\n", "etag: W/\"v1\"\r\n", "last-modified: d\r\n"}, 200, "d", -1, -1, -1},
      {"range", {"HTTP/1.1 206 Partial\r\n", "Content-Range: bytes 10-19/20\r\n"}, 206, "", -1, 10, 20},
      {"unsatisfied range", {"HTTP/1.1 416 No\r\n", "Content-Range: bytes */20\r\n"}, 416, "", -1, -1, 20},
      {"interim head forgotten", {"HTTP/1.1 100 Continue\r\n", "ETag: \"a\"\r\n", "HTTP/1.1 200 OK\r\n"}, 200, "", -1,
       -1, -1},
      {"lone CR in the ETag refused", {"HTTP/1.1 200 OK\r\n", "ETag: \"a\rX-Evil: 1\"\r\n"}, 200, "", -1, -1, -1},
      {"control character in the date refused, ETag kept",
       {"HTTP/1.1 200 OK\r\n", "ETag: \"a\"\r\n", "Last-Modified: d\x01\r\n"}, 200, "\"a\"", -1, -1, -1},
      {"length not a number", {"HTTP/1.1 200 OK\r\n", "Content-Length: 12x\r\n"}, 200, "", -1, -1, -1},
      {"length beyond 18 digits", {"HTTP/1.1 200 OK\r\n", "Content-Length: 1234567890123456789\r\n"}, 200, "", -1, -1,
       -1},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResponseHead head;
    // Lines go in one at a time, in order, so the later 200 status line can drop the ETag that
    // came with the interim 100 head.
    for (const std::string& line : c.lines) head.addLine(line);
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(head.validator(), c.validator);
    EXPECT_EQ(head.length, c.length);
    EXPECT_EQ(head.rangeFirst, c.rangeFirst);
    EXPECT_EQ(head.rangeTotal, c.rangeTotal);
  }
}

TEST(PackageRecord, TextRoundTripsAndOddRecordsAreRefused) {
  // The validator holds a quote and a backslash, so the round trip also covers escaping in the
  // text form.
  const PackageRecord record{"http://h/p.7z", "\"v\\1\"", 1234, true};
  PackageRecord read;
  ASSERT_TRUE(parsePackageRecord(packageRecordText(record), read));
  EXPECT_EQ(read.url, record.url);
  EXPECT_EQ(read.validator, record.validator);
  EXPECT_EQ(read.size, record.size);
  EXPECT_EQ(read.complete, record.complete);

  // Refused in turn: empty text, a non-object, a missing complete field, size as a string, CR and
  // LF inside the validator, and a size beyond the range of a double.
  const char* refused[] = {
      "",
      "[]",
      R"({"url":"u","validator":"v","size":1})",
      R"({"url":"u","validator":"v","size":"1","complete":false})",
      R"({"url":"u","validator":"a\r\nX: y","size":1,"complete":false})",
      R"({"url":"u","validator":"v","size":1e400,"complete":false})",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    // Preset values show that a refused record leaves the target untouched.
    PackageRecord kept{"kept", "kept", 7, false};
    EXPECT_FALSE(parsePackageRecord(text, kept));
    EXPECT_EQ(kept.url, "kept");
    EXPECT_EQ(kept.size, 7);
  }
}

// The floor over fake time points: bytes arriving at `seconds` after the start, with
// 100 bytes a second over 10 s (1000 bytes a window).
TEST(LowSpeedFloor, EndsAResponseOnlyWhenAWindowFallsShort) {
  struct Step {
    double seconds;
    std::int64_t received;
    bool tooSlow;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      // clang-format off
      {"nothing for the whole window", {{0, 0, false}, {9.9, 0, false}, {10, 0, true}}},
      {"a trickle", {{0, 0, false}, {5, 500, false}, {10, 999, true}}},
      {"each window met", {{0, 0, false}, {9, 1000, false}, {18, 2000, false}, {27, 3000, false}}},
      {"a window met late restarts the clock", {{0, 0, false}, {9.5, 1000, false}, {19, 1500, false}, {19.5, 1500, true}}},
      {"a burst then silence", {{0, 0, false}, {1, 50000, false}, {10.9, 50000, false}, {11, 50000, true}}},
      {"the first call only starts the clock", {{100, 0, false}, {109, 0, false}, {110, 0, true}}},
      // clang-format on
  };
  // A default time point serves as the origin; the floor only sees differences between calls.
  const auto start = std::chrono::steady_clock::time_point{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One floor per case, so no window state carries over from another case.
    LowSpeedFloor floor(100, 10);
    for (const Step& step : c.steps) {
      // Fractional seconds such as 9.9 become clock ticks, letting cases sit just before and at
      // the 10 s edge.
      const auto at = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(step.seconds));
      // In the late case, 1000 bytes arrive at 9.5 s and the window restarts there; at 19 s it has
      // run only 9.5 s, but at 19.5 s it has run 10 s with 500 of 1000 bytes, so the floor ends
      // the response.
      EXPECT_EQ(floor.tooSlow(step.received, at), step.tooSlow) << "at " << step.seconds << " s";
    }
  }
}

// The launcher rides out an outage of any length: pauses that grow to half a minute, so
// that a link that comes back is used within it, repeated without end and without a bound
// by time (the player ends it by closing the window).
TEST(PackageRetries, GrowToHalfAMinuteAndGoOnWithoutEnd) {
  // The first pause is at most a second, and the pauses never shrink, ending at 30 s.
  ASSERT_FALSE(kPackageRetryPauses.empty());
  EXPECT_LE(kPackageRetryPauses.front(), std::chrono::seconds(1));
  EXPECT_TRUE(std::is_sorted(kPackageRetryPauses.begin(), kPackageRetryPauses.end()));
  EXPECT_EQ(kPackageRetryPauses.back(), std::chrono::seconds(30));
  // Retries have no count limit, and a retryFor of zero puts no time bound on them.
  EXPECT_TRUE(kPackageTransferLimits.retryWithoutEnd);
  EXPECT_EQ(kPackageTransferLimits.retryFor, std::chrono::milliseconds(0));
}
