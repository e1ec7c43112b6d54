#include "ItemPath.h"

namespace {

wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Calls `visit` with each part between separators, empty ones included.
template <typename Visit>
void forEachPart(std::wstring_view path, wchar_t separator, Visit visit) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isPathSeparator(path[end], separator)) ++end;
    visit(path.substr(start, end - start));
    start = end + 1;
  }
}

// Control characters: Windows refuses them in names, and on Linux a name holding one
// (a line feed, an escape sequence) is a trap for whoever lists the folder.
bool hasControlCharacter(std::wstring_view part) {
  for (const wchar_t c : part)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

bool isDigitOfDeviceName(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == L'\u00b9' || c == L'\u00b2' || c == L'\u00b3';
}

// Windows takes a name for a device by what comes before its first dot, trailing blanks
// dropped; the data written to it goes to the device (or nowhere), not into a file.
bool isDeviceName(std::wstring_view part) {
  std::wstring_view base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  std::wstring folded;
  for (const wchar_t c : base) folded += asciiLower(c);
  if (folded == L"con" || folded == L"prn" || folded == L"aux" || folded == L"nul") return true;
  return folded.size() == 4 && (folded.compare(0, 3, L"com") == 0 || folded.compare(0, 3, L"lpt") == 0) &&
         isDigitOfDeviceName(folded[3]);
}

PathFault faultOf(std::wstring_view part) {
  if (hasControlCharacter(part)) return PathFault::ControlCharacter;
  if (part.find(L':') != std::wstring_view::npos || part.find_first_not_of(L". ") == std::wstring_view::npos)
    return PathFault::LeavesFolder;
  if (isDeviceName(part)) return PathFault::DeviceName;
  return PathFault::None;
}

}  // namespace

bool isPathSeparator(wchar_t c, wchar_t separator) { return c == L'/' || c == separator; }

ItemPathCheck checkItemPath(std::wstring_view path, wchar_t separator) {
  ItemPathCheck check;
  if (path.empty() || isPathSeparator(path.front(), separator)) {
    check.fault = PathFault::LeavesFolder;
    return check;
  }
  forEachPart(path, separator, [&](std::wstring_view part) {
    if (check.fault != PathFault::None || part.empty() || part == L".") return;
    check.fault = faultOf(part);
    if (check.fault == PathFault::None)
      check.parts.emplace_back(part);
    else
      check.faultyName = part;
  });
  if (check.fault == PathFault::None && check.parts.empty()) check.fault = PathFault::LeavesFolder;
  if (check.fault != PathFault::None) check.parts.clear();
  return check;
}

bool linkStaysInside(std::wstring_view target, std::size_t depth, wchar_t separator) {
  if (target.empty() || isPathSeparator(target.front(), separator) || target.find(L':') != std::wstring_view::npos)
    return false;
  std::size_t level = depth;
  bool inside = true;
  forEachPart(target, separator, [&](std::wstring_view part) {
    if (!inside) return;
    if (part == L"..") {
      if (level == 0)
        inside = false;
      else
        --level;
    } else if (!part.empty() && part != L".") {
      ++level;
    }
  });
  return inside;
}

std::wstring foldedKey(const std::vector<std::wstring>& parts, std::size_t count) {
  std::wstring key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) key += L'/';
    for (const wchar_t c : parts[i]) key += asciiLower(c);
  }
  return key;
}
