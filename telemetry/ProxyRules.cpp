/*
 * Chooses a proxy for a URL from a list of proxy entries and tells whether a URL's host is exempt
 * from proxies. urlScheme and urlHost cut the scheme and the bare host out of a URL; proxyFromList
 * picks an entry by scheme, and bypassesProxy glob-matches the host against an exemption list.
 */
#include "ProxyRules.h"

#include <vector>

#include "TextHelpers.h"

namespace {

// Splits on any one of the separator characters; empty pieces from runs of separators or from the
// ends are skipped.
std::vector<std::string> entries(const std::string& list, const char* separators) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find_first_of(separators, start);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    if (stop > start) found.push_back(list.substr(start, stop - start));
    start = stop + 1;
  }
  return found;
}

// '*' stands for any run of characters.
bool globMatch(const std::string& pattern, const std::string& text) {
  // On a mismatch after a star, the star swallows one more text character and matching resumes
  // after it: 'a*c' against 'abbc' retries from each 'b' until the 'c's align.
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string urlScheme(const std::string& url) {
  const std::size_t end = url.find("://");
  return end == std::string::npos ? std::string() : asciiLower(url.substr(0, end));
}

std::string urlHost(const std::string& url) {
  const std::size_t marker = url.find("://");
  std::size_t start = marker == std::string::npos ? 0 : marker + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    return asciiLower(authority.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  }
  return asciiLower(authority.substr(0, authority.find(':')));
}

std::string proxyFromList(const std::string& list, const std::string& url) {
  const std::string scheme = urlScheme(url);
  std::string own, all, socks;
  for (const std::string& entry : entries(list, "; \t\r\n")) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (all.empty()) all = entry;
      continue;
    }
    const std::string key = asciiLower(entry.substr(0, equals));
    const std::string value = entry.substr(equals + 1);
    if (value.empty()) continue;
    if (key == scheme && own.empty()) own = value;
    if (key == "socks" && socks.empty()) socks = value;
  }
  const std::string& chosen = !own.empty() ? own : !all.empty() ? all : socks;
  if (chosen.empty() || chosen.find("://") != std::string::npos) return chosen;
  return (&chosen == &socks ? "socks4://" : "http://") + chosen;
}

bool bypassesProxy(const std::string& bypass, const std::string& url) {
  const std::string host = urlHost(url);
  if (host.empty()) return false;
  for (std::string entry : entries(asciiLower(bypass), ";, \t\r\n")) {
    if (entry == "<local>") {
      // A plain name without dot or colon counts as local.
      if (host.find_first_of(".:") == std::string::npos) return true;
      continue;
    }
    const std::size_t marker = entry.find("://");
    if (marker != std::string::npos) entry.erase(0, marker + 3);
    if (globMatch(entry, host)) return true;
  }
  return false;
}
