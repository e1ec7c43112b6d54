/*
 * Reads minisign-format public keys and detached signatures and checks them with libsodium's
 * Ed25519. readSignerKey and readDocumentSignature parse the text into fixed-size byte arrays.
 * verifyDocument first checks the signature over the document, or over its BLAKE2b hash in the
 * prehashed form, then the second signature over the signature bytes followed by the trusted
 * comment. readTrustedTimes pulls "timestamp:" and "expires:" out of that comment, whose values
 * mean something only after verifyDocument has passed.
 */
#include "ConfigSignature.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "Base64.h"
#include "TextHelpers.h"

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Standard Base64 with its padding, decoding to exactly `size` bytes; anything else
// (another length, a stray character, padding inside, bits left over) is refused: the
// text must be the one encoding of its bytes, so there is one text per key or signature.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text, std::size_t size) {
  const std::optional<std::string> bytes = Base64Decode(text);
  // The round trip refuses texts that decode to the same bytes: "QR==" decodes to 'A' with bits
  // left over, but 'A' encodes as "QQ==", so "QR==" is refused.
  if (!bytes || bytes->size() != size || Base64Encode(*bytes) != text) return std::nullopt;
  return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

// The text cut into lines at LF; a CR before the LF belongs to the line break.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result = splitLines(text);
  for (std::string_view& line : result)
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return result;
}

template <std::size_t N>
void copyInto(std::array<unsigned char, N>& target, const unsigned char* source) {
  std::copy(source, source + N, target.begin());
}

// A decimal count of seconds: digits only, few enough to fit.
bool readSeconds(std::string_view digits, std::int64_t& seconds) {
  const std::optional<std::int64_t> value = parseDecimal(digits);
  if (value) seconds = *value;
  return value.has_value();
}

bool verifyEd25519(const unsigned char* signature, const unsigned char* message, std::size_t size,
                   const SignerKey& key) {
  // libsodium returns 0 only for a valid signature.
  return crypto_sign_verify_detached(signature, message, size, key.publicKey.data()) == 0;
}

}  // namespace

bool readSignerKey(std::string_view text, SignerKey& key, std::string& problem) {
  std::vector<std::string_view> keyLines = lines(text);
  while (!keyLines.empty() && keyLines.back().empty()) keyLines.pop_back();
  // A two-line key file whose first line is an untrusted comment is read as its second line alone.
  if (keyLines.size() == 2 && keyLines[0].substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix)
    keyLines.erase(keyLines.begin());
  if (keyLines.size() != 1) {
    problem = "the public key is not one line of Base64";
    return false;
  }
  // Two algorithm bytes, an 8-byte key id and a 32-byte Ed25519 public key, at offsets 0, 2 and
  // 10.
  const auto bytes = decodeBase64(keyLines[0], 2 + 8 + 32);
  if (!bytes) {
    problem = "the public key is not 42 bytes in Base64";
    return false;
  }
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    problem = "the public key is not an Ed25519 key";
    return false;
  }
  copyInto(key.keyId, bytes->data() + 2);
  copyInto(key.publicKey, bytes->data() + 10);
  return true;
}

bool readDocumentSignature(std::string_view text, DocumentSignature& signature, std::string& problem) {
  // The size is checked before any splitting or decoding.
  if (text.size() > kSignatureMaxBytes) {
    problem = "the signature is larger than " + std::to_string(kSignatureMaxBytes) + " bytes";
    return false;
  }
  const std::vector<std::string_view> parts = lines(text);
  if (parts.size() != 4) {
    problem = "the signature is not four lines but " + std::to_string(parts.size());
    return false;
  }
  if (parts[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    problem = "the signature's first line is not an untrusted comment";
    return false;
  }
  // Two algorithm bytes, the 8-byte key id and the 64-byte signature: 74 bytes.
  const auto bytes = decodeBase64(parts[1], 2 + 8 + 64);
  if (!bytes) {
    problem = "the signature's second line is not 74 bytes in Base64";
    return false;
  }
  // "Ed" signs the document itself; "ED" signs its hash.
  const bool legacy = (*bytes)[0] == 'E' && (*bytes)[1] == 'd';
  const bool prehashed = (*bytes)[0] == 'E' && (*bytes)[1] == 'D';
  if (!legacy && !prehashed) {
    problem = "the signature is not an Ed25519 signature";
    return false;
  }
  if (parts[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    problem = "the signature's third line is not a trusted comment";
    return false;
  }
  // The fourth line is the signature over the trusted comment.
  const auto commentBytes = decodeBase64(parts[3], 64);
  if (!commentBytes) {
    problem = "the signature's fourth line is not 64 bytes in Base64";
    return false;
  }
  // Built in a local, so `signature` changes only when every line was read.
  DocumentSignature read;
  read.prehashed = prehashed;
  copyInto(read.keyId, bytes->data() + 2);
  copyInto(read.signature, bytes->data() + 10);
  // The comment is kept exactly as given after its prefix, because it is verified byte for byte.
  read.trustedComment = std::string(parts[2].substr(kTrustedPrefix.size()));
  copyInto(read.commentSignature, commentBytes->data());
  signature = std::move(read);
  return true;
}

bool verifyDocument(const SignerKey& key, const DocumentSignature& signature, std::string_view document,
                    std::string& problem) {
  // sodium_init may be called again; only a negative result is a failure.
  if (sodium_init() < 0) {
    problem = "the signature library could not start";
    return false;
  }
  // Comparing key ids first gives a clearer message than a failing signature would.
  if (signature.keyId != key.keyId) {
    problem = "the signature is made with key " + keyIdText(signature.keyId) + ", not with the launcher's key " +
              keyIdText(key.keyId);
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(document.data());
  bool valid;
  if (signature.prehashed) {
    // The prehashed form signs a 64-byte BLAKE2b hash made without a key.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, document.size(), nullptr, 0);
    valid = verifyEd25519(signature.signature.data(), digest.data(), digest.size(), key);
  } else {
    valid = verifyEd25519(signature.signature.data(), bytes, document.size(), key);
  }
  if (!valid) {
    problem = "the signature does not match the document";
    return false;
  }
  // The second signature covers the 64 signature bytes followed by the comment text, with nothing
  // between.
  std::vector<unsigned char> signedComment(signature.signature.begin(), signature.signature.end());
  signedComment.insert(signedComment.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (!verifyEd25519(signature.commentSignature.data(), signedComment.data(), signedComment.size(), key)) {
    problem = "the signature's trusted comment does not match its signature";
    return false;
  }
  return true;
}

bool readTrustedTimes(std::string_view comment, TrustedTimes& times, std::string& problem) {
  TrustedTimes read;
  std::size_t start = 0;
  while (start < comment.size()) {
    // Words end at a space or tab: "timestamp:100 expires:200" gives "timestamp:100" and
    // "expires:200"; repeated separators give empty words, which match nothing.
    const std::size_t end = std::min(comment.find_first_of(" \t", start), comment.size());
    const std::string_view word = comment.substr(start, end - start);
    start = end + 1;
    for (auto [name, value] : {std::pair<std::string_view, std::int64_t*>{"timestamp:", &read.timestamp},
                               std::pair<std::string_view, std::int64_t*>{"expires:", &read.expires}}) {
      // Matching is by prefix; words with other names are ignored.
      if (word.substr(0, name.size()) != name) continue;
      const std::string label(name.substr(0, name.size() - 1));
      // A value that is already non-negative counts as given once.
      if (*value >= 0) {
        problem = "the trusted comment gives \"" + label + "\" twice";
        return false;
      }
      if (!readSeconds(word.substr(name.size()), *value)) {
        problem = "the trusted comment's \"" + label + "\" is not a count of seconds";
        return false;
      }
    }
  }
  // `times` is assigned only when the whole comment was read.
  times = read;
  return true;
}

std::string keyIdText(const SignerKeyId& keyId) {
  // minisign prints the eight bytes as a little-endian number.
  SignerKeyId reversed;
  // Reversing makes the bytes 01 02 … 08 print as "0807060504030201".
  std::reverse_copy(keyId.begin(), keyId.end(), reversed.begin());
  return hexText(reversed.data(), reversed.size(), HexLetters::Upper);
}
