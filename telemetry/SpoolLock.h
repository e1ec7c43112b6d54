// An exclusive lock on one byte of a lock file, held from construction to destruction.
// It excludes other processes and the other locks of this one alike (each lock is its
// own open file), so two launchers, or two engines in one test, take turns.
#pragma once

#include <cstdint>
#include <string>

class SpoolLock {
 public:
  // Locks byte `slot` of `file` (made when missing), waiting for another holder when
  // `wait` says so; otherwise `held()` tells whether it was free.
  SpoolLock(const std::string& file, unsigned slot, bool wait);
  ~SpoolLock();
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;

  bool held() const { return m_file != -1; }

 private:
  std::intptr_t m_file = -1;  // a descriptor on Linux, a HANDLE on Windows
  // Windows unlocks the byte by its offset before closing (a close alone releases it
  // only in time); on Linux closing the descriptor releases it at once.
  [[maybe_unused]] unsigned m_slot;
};
