// ASCII character classes: the bytes readers classify without decoding. Any value outside ASCII
// (a negative `char` converts to one) belongs to none of them.
#pragma once

namespace orvane {

constexpr bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

constexpr bool is_ascii_octal_digit(char32_t c) {
  return c >= U'0' && c <= U'7';
}

constexpr bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

constexpr bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Letters, digits and the underscore.
constexpr bool is_ascii_word(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == U'_';
}

// The characters the Unicode helpers count as white space below 0x80.
constexpr bool is_ascii_whitespace(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D);
}

constexpr char to_ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace orvane
