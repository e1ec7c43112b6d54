// Small jobs on text that every part of the launcher shares, each done in one place:
// decimal numbers, hexadecimal digits, ASCII letter case and lines. Base64 is Base64.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The decimal number that is the whole of `text`: 1 to 18 digits (so it fits 64 bits
// without a check), no sign, blank or other character; nothing otherwise.
std::optional<std::int64_t> parseDecimal(std::string_view text);

enum class HexLetters { Lower, Upper };

// The `size` bytes at `bytes` as two hexadecimal digits each, in their order.
std::string hexText(const void* bytes, std::size_t size, HexLetters letters = HexLetters::Lower);

// A-Z as a-z, every other character as it is: names and words of our own formats and
// of protocols, never depending on the locale.
char asciiLower(char c);
std::string asciiLower(std::string_view text);
std::wstring asciiLower(std::wstring_view text);

// The lines of `text`, cut at every character of `breaks` (a line feed unless told);
// no line holds its break, and a break at the very end starts no empty line.
std::vector<std::string_view> splitLines(std::string_view text, std::string_view breaks = "\n");
