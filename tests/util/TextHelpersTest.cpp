/*
 * Table-driven checks of the text helpers, where each case pairs an input with its expected result
 * and the loop prints the failing input beside the mismatch. parseDecimal takes only bare digits,
 * leading zeros allowed, and rejects the 19-digit case. hexText writes two digits per byte,
 * asciiLower folds only A-Z, and splitLines ends a line at any listed break character.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TextHelpers.h"

using namespace std::string_literals;

TEST(TextHelpers, ParseDecimal) {
  // The "1\0"s case needs the s suffix so that the embedded NUL stays inside the string and
  // parseDecimal sees two characters.
  const struct {
    std::string text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"007", 7},
      {"1234567890", 1234567890},
      {"999999999999999999", 999999999999999999},  // 18 digits, the most
      {"1234567890123456789", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1\r", std::nullopt},
      {"0x10", std::nullopt},
      {"1\0"s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}

TEST(TextHelpers, HexText) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
  EXPECT_EQ(hexText(bytes, sizeof bytes), "000fa5ff10");
  EXPECT_EQ(hexText(bytes, sizeof bytes, HexLetters::Upper), "000FA5FF10");
  EXPECT_EQ(hexText(bytes, 0), "");
}

// Only A-Z change: bytes of UTF-8 text and wide letters beyond ASCII stay as they are.
TEST(TextHelpers, AsciiLower) {
  EXPECT_EQ(asciiLower("Content-LENGTH: 09 @[`{"), "content-length: 09 @[`{");
  EXPECT_EQ(asciiLower("\xC3\x84Z"), "\xC3\x84z");
  EXPECT_EQ(asciiLower(L"HTTPS\u00C4\u0130"), L"https\u00C4\u0130");
  EXPECT_EQ(asciiLower('Q'), 'q');
  EXPECT_EQ(asciiLower('\xC3'), '\xC3');
}

TEST(TextHelpers, SplitLines) {
  using Lines = std::vector<std::string_view>;
  const struct {
    std::string text;
    std::string breaks;
    Lines lines;
  } cases[] = {
      {"", "\n", {}},
      {"\n", "\n", {""}},
      {"a", "\n", {"a"}},
      {"a\nb\n", "\n", {"a", "b"}},
      {"a\n\nb", "\n", {"a", "", "b"}},
      {"a\r\nb", "\n", {"a\r", "b"}},
      // Each break character ends a line: CR LF is two.
      {"a\r\nb\rc", "\r\n", {"a", "", "b", "c"}},
      {"a\tb", "\t", {"a", "b"}},
  };
  // A trailing break adds no empty last line, while two breaks in a row give an empty line between
  // them, as in "a\n\nb".
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.text, c.breaks), c.lines) << c.text;
}
