#include "common/caller_text.h"

namespace orvane {

// Counts characters by their leading bytes; the cut falls before the leading byte of the first
// character past the limit, so no character is split.
std::string caller_text(std::string_view text) {
  if (text.size() <= kQuotedCharacters) return std::string(text);
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool leading = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (leading && ++characters > kQuotedCharacters) return std::string(text.substr(0, at)) + "...";
    // Bytes that lead nothing (stray continuation bytes) still end the quote within bounds.
    if (at >= 4 * kQuotedCharacters) return std::string(text.substr(0, at)) + "...";
  }
  return std::string(text);
}

}  // namespace orvane
