// A caller's text as messages quote it: whole when short, else a prefix, so that a huge text
// neither ends up in an exception whole nor costs time in proportion to its size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Most characters of one caller text that a message quotes.
inline constexpr std::size_t kQuotedCharacters = 100;

// `text` when it has at most kQuotedCharacters characters, else its first kQuotedCharacters
// characters followed by "...". A text that is not UTF-8 is cut at a byte count instead.
std::string caller_text(std::string_view text);

}  // namespace orvane
