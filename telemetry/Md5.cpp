/*
 * Computes an MD5 digest incrementally: update buffers bytes until a whole block is gathered and
 * folds each block into the four-word state with transform; hexDigest pads the tail, appends the
 * bit count, renders the state as hex and resets, so the next update starts a new digest. One
 * object serves one digest at a time.
 */
#include "Md5.h"

#include <algorithm>
#include <cstring>

#include "TextHelpers.h"

namespace {

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr unsigned kShifts[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// Count must lie in 1..31, since a shift by 32 is undefined; every kShifts entry does.
uint32_t rotateLeft(uint32_t value, unsigned count) { return (value << count) | (value >> (32 - count)); }

}  // namespace

Md5::Md5() { reset(); }

void Md5::reset() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_bitCount = 0;
  m_buffered = 0;
}

void Md5::transform(const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i)
    words[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 | uint32_t{block[i * 4 + 2]} << 16 |
               uint32_t{block[i * 4 + 3]} << 24;

  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  // Each step mixes one message word chosen by its round's index formula, e.g. step 17 takes word
  // (5*17+1)%16 = 6, then rotates the four registers so the new value lands in b.
  for (unsigned i = 0; i < 64; ++i) {
    uint32_t mixed;
    unsigned word;
    if (i < 16) {
      mixed = (b & c) | (~b & d);
      word = i;
    } else if (i < 32) {
      mixed = (d & b) | (~d & c);
      word = (5 * i + 1) % 16;
    } else if (i < 48) {
      mixed = b ^ c ^ d;
      word = (3 * i + 5) % 16;
    } else {
      mixed = c ^ (b | ~d);
      word = (7 * i) % 16;
    }
    const uint32_t next = d;
    d = c;
    c = b;
    b += rotateLeft(a + mixed + kSines[i] + words[word], kShifts[i]);
    a = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void Md5::update(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  m_bitCount += uint64_t{length} * 8;
  while (length > 0) {
    const size_t take = std::min(length, sizeof m_buffer - m_buffered);
    memcpy(m_buffer + m_buffered, bytes, take);
    m_buffered += take;
    bytes += take;
    length -= take;
    if (m_buffered == sizeof m_buffer) {
      transform(m_buffer);
      m_buffered = 0;
    }
  }
}

std::string Md5::hexDigest() {
  // Padding: one 1 bit, zeros up to 56 bytes in the block, then the bit count.
  const uint64_t bitCount = m_bitCount;
  static const uint8_t kPadding[64] = {0x80};
  // The bit count was captured first because this padding update raises m_bitCount. With 3 bytes
  // buffered, 53 padding bytes reach 56; with 60 buffered, 60 bytes fill this block and leave 56
  // in the next; then the 8 length bytes close the block.
  update(kPadding, m_buffered < 56 ? 56 - m_buffered : 120 - m_buffered);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bitCount >> (8 * i));
  update(length, sizeof length);

  uint8_t digest[16];
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(m_state[i / 4] >> (8 * (i % 4)));
  // After the reset, a second call with no update between gives the empty input's digest, not this
  // one again.
  reset();
  return hexText(digest, sizeof digest);
}
