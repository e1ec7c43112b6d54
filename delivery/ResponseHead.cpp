/*
 * Builds a ResponseHead from an HTTP response head fed one line at a time through addLine. Each
 * status line starts a fresh head, so only the headers after the last status line count. Entity
 * tags and Last-Modified values with control characters are dropped, and validator picks the value
 * used to tell whether the same file is still being served.
 */
#include "ResponseHead.h"

#include "ControlCharacters.h"
#include "TextHelpers.h"

namespace {

// The value of header `name` when `line` is that header, trimmed; else false.
bool headerValue(std::string_view line, std::string_view name, std::string& value) {
  // The colon must follow the name directly and at least one character must come after it; `name`
  // is compared lowercase, so the line's case does not matter.
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (asciiLower(line[i]) != name[i]) return false;
  std::string_view rest = line.substr(name.size() + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ' || rest.back() == '\t'))
    rest.remove_suffix(1);
  value.assign(rest);
  return true;
}

// A decimal number that fills `text`; -1 otherwise.
std::int64_t decimal(std::string_view text) { return parseDecimal(text).value_or(-1); }

}  // namespace

bool isUsableValidator(std::string_view validator) { return !hasControlCharacter(validator); }

void ResponseHead::addLine(std::string_view line) {
  // A status line clears every field first. For "HTTP/1.1 206 Partial Content" the three
  // characters after the first blank give status 206; anything that is not a number gives -1.
  if (line.rfind("HTTP/", 0) == 0) {
    *this = ResponseHead();
    const std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos) status = static_cast<long>(decimal(line.substr(blank + 1, 3)));
    return;
  }
  std::string value;
  if (headerValue(line, "etag", value)) {
    // A value with a control character leaves the earlier etag as it was.
    if (isUsableValidator(value)) etag = value;
  } else if (headerValue(line, "last-modified", value)) {
    if (isUsableValidator(value)) lastModified = value;
  } else if (headerValue(line, "content-length", value)) {
    length = decimal(value);
  } else if (headerValue(line, "content-range", value) && value.rfind("bytes ", 0) == 0) {
    const std::string_view range = std::string_view(value).substr(6);
    const std::size_t slash = range.find('/');
    if (slash == std::string_view::npos) return;
    rangeTotal = decimal(range.substr(slash + 1));
    const std::size_t dash = range.find('-');
    if (dash < slash) rangeFirst = decimal(range.substr(0, dash));
  }
}

std::string ResponseHead::validator() const {
  // A weak tag ("W/" prefix) is passed over for lastModified, which is empty when no usable
  // Last-Modified came.
  if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
  return lastModified;
}
