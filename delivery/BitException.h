// The archive layer's failures. what() is UTF-8 text.
#pragma once

#include <stdexcept>
#include <string>

class BitException : public std::runtime_error {
 public:
  explicit BitException(const std::string& message) : std::runtime_error(message) {}
};

// The archive's files need more room than the output folder's volume has left: thrown
// before anything is written, or when a write finds the volume full, once what the
// extraction created has been removed again.
class BitNotEnoughSpace : public BitException {
 public:
  explicit BitNotEnoughSpace(const std::string& message) : BitException(message) {}
};
