#include "engine/motifs/motif_values.h"

#include <unicode/uspoof.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <variant>

#include "common/ascii.h"
#include "common/failure.h"
#include "common/unicode.h"

namespace orvane {
namespace {

[[noreturn]] void refuse_unsafe(std::string_view param, std::string_view text) {
  throw query_error("Motif param '" + std::string(param) + "' has unsafe value '" +
                    std::string(text) + "' \u2014 only numbers and identifiers are allowed");
}

[[noreturn]] void refuse_number(std::string_view param, std::string_view text) {
  throw query_error("Motif param '" + std::string(param) + "' has number '" + std::string(text) +
                    "', which is not finite or out of range \u2014 only finite numbers are "
                    "allowed");
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (to_ascii_lower(text[i]) != lower[i]) return false;
  return true;
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
  return pos;
}

enum class DecimalReading { NotANumber, Finite, OutOfRange };

// Reads `text` as a decimal floating-point number: an optional sign, digits with an optional
// decimal point, an optional exponent; also inf, infinity and nan in any letter case. Those
// words, and numbers a double cannot hold (1e999, 1e-999), are out of range: an engine reads
// them as a column name, as an error or as something else entirely.
DecimalReading read_decimal(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity") ||
      equals_ignoring_case(body, "nan"))
    return DecimalReading::OutOfRange;
  std::size_t pos = skip_digits(body, 0);
  std::size_t digits = pos;
  if (pos < body.size() && body[pos] == '.') {
    std::size_t after = skip_digits(body, pos + 1);
    digits += after - pos - 1;
    pos = after;
  }
  if (digits == 0) return DecimalReading::NotANumber;
  if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
    std::size_t exponent = pos + 1;
    if (exponent < body.size() && (body[exponent] == '+' || body[exponent] == '-')) ++exponent;
    pos = skip_digits(body, exponent);
    if (pos == exponent) return DecimalReading::NotANumber;
  }
  if (pos != body.size()) return DecimalReading::NotANumber;
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error != std::errc() || end != body.data() + body.size() || !std::isfinite(value))
    return DecimalReading::OutOfRange;
  return DecimalReading::Finite;
}

bool is_identifier_character(char32_t c) {
  return c == '.' || c == '_' || is_unicode_alphanumeric(c);
}

bool has_only_identifier_characters(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!is_identifier_character(next_code_point(text, pos))) return false;
  return true;
}

struct SpoofCheckerCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Built once and only read afterwards; ICU allows concurrent skeleton look-ups on one checker.
const USpoofChecker* spoof_checker() {
  static const std::unique_ptr<USpoofChecker, SpoofCheckerCloser> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* opened = uspoof_open(&status);
    if (U_FAILURE(status)) opened = nullptr;
    return std::unique_ptr<USpoofChecker, SpoofCheckerCloser>(opened);
  }();
  return checker.get();
}

// Some letters look like punctuation (U+02BC and U+A78C read as an apostrophe, U+01C3 as an
// exclamation mark), and a text passed through a legacy character set can turn into it. Such a
// text is refused: the confusable skeleton of an identifier may hold no ASCII character that an
// identifier could not (accents decompose into marks there, which are fine).
bool looks_like_identifier(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return true;
  const USpoofChecker* checker = spoof_checker();
  if (!checker) return false;
  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<int32_t>(text.size());
  int32_t needed = uspoof_getSkeletonUTF8(checker, 0, text.data(), length, nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  std::string skeleton(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  uspoof_getSkeletonUTF8(checker, 0, text.data(), length, skeleton.data(), needed + 1, &status);
  return U_SUCCESS(status) && std::all_of(skeleton.begin(), skeleton.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 0x80 || is_identifier_character(c);
         });
}

std::string number_sql(std::string_view param, const Value& value) {
  if (const auto* d = std::get_if<double>(&value.data); d && !std::isfinite(*d))
    refuse_number(param, std::isnan(*d) ? "nan" : (*d < 0 ? "-inf" : "inf"));
  return to_compact_json(value);
}

std::string string_sql(std::string_view param, const std::string& text) {
  switch (read_decimal(text)) {
    case DecimalReading::Finite:
      return text;
    case DecimalReading::OutOfRange:
      refuse_number(param, text);
    case DecimalReading::NotANumber:
      break;
  }
  if (!has_only_identifier_characters(text) || !looks_like_identifier(text))
    refuse_unsafe(param, text);
  return text;
}

}  // namespace

std::string motif_value_sql(std::string_view param, const Value& value) {
  if (const auto* b = std::get_if<bool>(&value.data)) return *b ? "1" : "0";
  if (const auto* text = std::get_if<std::string>(&value.data)) return string_sql(param, *text);
  if (std::holds_alternative<std::int64_t>(value.data) ||
      std::holds_alternative<std::uint64_t>(value.data) ||
      std::holds_alternative<double>(value.data))
    return number_sql(param, value);
  throw query_error("Motif param '" + std::string(param) +
                    "' has unsupported type: " + to_compact_json(value));
}

std::string motif_default_sql(std::string_view param, const Value& value) {
  if (const auto* b = std::get_if<bool>(&value.data)) return *b ? "1" : "0";
  if (const auto* text = std::get_if<std::string>(&value.data)) return *text;
  if (std::holds_alternative<double>(value.data)) return number_sql(param, value);
  return to_compact_json(value);
}

}  // namespace orvane
