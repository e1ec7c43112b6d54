/*
 * Gives small text conversions that depend on no locale: parsing whole decimal numbers, turning
 * bytes into hexadecimal, lowering ASCII letters for narrow and wide text, and splitting text into
 * line views.
 */
#include "TextHelpers.h"

#include <algorithm>

namespace {

// One loop serves both char and wchar_t strings.
template <typename Char>
std::basic_string<Char> lowered(std::basic_string_view<Char> text) {
  std::basic_string<Char> result(text);
  for (Char& c : result)
    if (c >= Char('A') && c <= Char('Z')) c = static_cast<Char>(c - Char('A') + Char('a'));
  return result;
}

}  // namespace

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  // 18 digits at most means 999999999999999999 is the largest value, which is below the int64
  // maximum of about 9.2e18, so no overflow check is needed.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string hexText(const void* bytes, std::size_t size, HexLetters letters) {
  const char* digits = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const auto* byte = static_cast<const unsigned char*>(bytes);
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first: byte 0xA5 gives "a5".
    text += digits[byte[i] >> 4];
    text += digits[byte[i] & 15];
  }
  return text;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLower(std::string_view text) { return lowered(text); }

std::wstring asciiLower(std::wstring_view text) { return lowered(text); }

// Empty text gives no lines, and "a\n\nb" gives "a", "", "b". The views point into the caller's
// text.
std::vector<std::string_view> splitLines(std::string_view text, std::string_view breaks) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    // When no break is found, npos is clamped to the text's size, which ends the last line there.
    const std::size_t end = std::min(text.find_first_of(breaks, start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
