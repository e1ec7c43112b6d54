/*
 * Turns byte counts sampled over time into a speed and a time left, and formats them with the
 * share done into the line shown beside the bar. add keeps a deque trimmed to the window plus one
 * older sample, interrupt empties it until the next add, and the two queries read its oldest and
 * newest samples.
 */
#include "ui/DownloadMeter.h"

#include <algorithm>
#include <cmath>

namespace {

// 100 hours in seconds; secondsLeft gives nothing beyond this.
constexpr std::int64_t kLongestTimeLeft = 100 * 3600;

std::wstring twoDigits(std::int64_t value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

// One decimal below 10, whole numbers above, so the speed keeps its width as it changes.
std::wstring figure(double value) {
  if (value < 9.95) {
    // Rounding to tenths first makes 9.94 give 99 tenths, shown as "9.9"; the 9.95 bound keeps
    // "10.0" from ever appearing.
    const long tenths = std::lround(value * 10);
    return std::to_wstring(tenths / 10) + L"." + std::to_wstring(tenths % 10);
  }
  return std::to_wstring(std::lround(value));
}

std::wstring speedText(double bytesPerSecond) {
  if (bytesPerSecond < 999.5) return std::to_wstring(std::lround(bytesPerSecond)) + L" B/s";
  const double kilobytes = bytesPerSecond / 1024;
  // For example, 2,500,000 B/s is about 2441 KB/s, so it moves on to MB/s: 2.384 shows as "2.4".
  if (kilobytes < 999.5) return figure(kilobytes) + L" KB/s";
  return figure(kilobytes / 1024) + L" MB/s";
}

std::wstring timeText(std::int64_t seconds) {
  const std::int64_t hours = seconds / 3600;
  // For example, 3723 seconds gives 1 hour and "02:03", so the text is "1:02:03".
  const std::wstring minutes = twoDigits(seconds / 60 % 60) + L":" + twoDigits(seconds % 60);
  return L"剩余 " + (hours > 0 ? std::to_wstring(hours) + L":" + minutes : minutes);
}

}  // namespace

void DownloadMeter::add(Clock::time_point at, std::int64_t bytes) {
  if (!m_samples.empty() && bytes < m_samples.back().bytes) m_samples.clear();
  m_interrupted = false;
  if (m_samples.empty()) m_first = at;
  m_samples.push_back({at, bytes});
  // Keep one sample at or before the window's start, so the window is always spanned.
  while (m_samples.size() > 2 && m_samples[1].at <= at - kWindow) m_samples.pop_front();
}

void DownloadMeter::interrupt() {
  m_samples.clear();
  m_interrupted = true;
}

std::optional<double> DownloadMeter::bytesPerSecond() const {
  if (m_interrupted) return 0.0;
  if (m_samples.size() < 2) return std::nullopt;
  const Sample& last = m_samples.back();
  const Sample& first = m_samples.front();
  const double seconds = std::chrono::duration<double>(last.at - first.at).count();
  if (seconds <= 0) return std::nullopt;
  return static_cast<double>(last.bytes - first.bytes) / seconds;
}

std::optional<std::int64_t> DownloadMeter::secondsLeft(std::int64_t total) const {
  const std::optional<double> speed = bytesPerSecond();
  // The speed spans only the window, but the settle time counts from m_first, which add resets
  // whenever the deque was empty.
  if (!speed || *speed <= 0 || m_samples.back().at - m_first < kSettle) return std::nullopt;
  const double seconds =
      std::ceil(static_cast<double>(std::max<std::int64_t>(total - m_samples.back().bytes, 0)) / *speed);
  if (seconds > kLongestTimeLeft) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

std::wstring downloadProgressText(std::int64_t bytes, std::int64_t total, std::optional<double> bytesPerSecond,
                                  std::optional<std::int64_t> secondsLeft) {
  // The division truncates: 379 of 1000 bytes gives 37900 / 1000 = 37.
  const std::int64_t percent = total > 0 ? std::clamp<std::int64_t>(bytes * 100 / total, 0, 100) : 0;
  std::wstring text = std::to_wstring(percent) + L"%";
  if (bytesPerSecond) text += L"  " + speedText(*bytesPerSecond);
  if (secondsLeft) text += L"  " + timeText(*secondsLeft);
  return text;
}
