/*
 * Classifies scalar text by the YAML core schema's forms for null, booleans, integers and floats,
 * and turns it into a Value of the matching kind. plain_type tries the forms in a fixed order, so
 * text matching several forms takes the first. tagged_or_plain_type lets a tag force a string or
 * force classification even of quoted text. int_value and float_of expect text that the checks
 * above have already accepted.
 */
#include "schema/yaml/scalar.h"

#include <charconv>
#include <limits>

#include "common/ascii.h"

namespace orvane::yaml {
namespace {

constexpr std::string_view kCoreTag = "tag:yaml.org,2002:";

bool all_of(std::string_view text, bool (*test)(char32_t)) {
  // Empty text matches no form, so an empty digit run after a prefix or sign is rejected.
  if (text.empty()) return false;
  for (char c : text)
    if (!test(c)) return false;
  return true;
}

bool is_null_text(std::string_view text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

bool is_bool_text(std::string_view text) {
  return text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
         text == "FALSE";
}

std::string_view unsigned_part(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return text;
}

bool is_int_text(std::string_view text) {
  // A prefix needs at least one digit after it and takes no sign: "0o" alone falls through to the
  // decimal test and fails, and "-0x1" is not an integer.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'o')
    return all_of(text.substr(2), is_ascii_octal_digit);
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x')
    return all_of(text.substr(2), is_ascii_hex_digit);
  return all_of(unsigned_part(text), is_ascii_digit);
}

bool is_special_float(std::string_view text) {
  std::string_view body = unsigned_part(text);
  if (body == ".inf" || body == ".Inf" || body == ".INF") return true;
  // Infinity takes an optional sign but NaN does not, so "-.nan" is neither a special float nor a
  // number and ends up a string.
  return text == ".nan" || text == ".NaN" || text == ".NAN";
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_float_text(std::string_view text) {
  if (is_special_float(text)) return true;
  std::string_view s = unsigned_part(text);
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t fraction = 0;
    while (i < s.size() && is_ascii_digit(s[i])) ++i, ++fraction;
    if (digits == 0 && fraction == 0) return false;
  } else if (digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // An exponent needs digits: "1e" and "1e+" are rejected here, and "1e+x" fails the final
    // check.
    if (i == s.size()) return false;
    while (i < s.size() && is_ascii_digit(s[i])) ++i;
  }
  return i == s.size();
}

bool may_be_typed(char c) {
  return kPlainStart[static_cast<unsigned char>(c)] != PlainStart::Text;
}

// Numbers start with a digit, a sign or a dot, so a word that is neither null nor a boolean is
// text without trying the number forms.
bool may_be_number(char c) {
  return is_ascii_digit(c) || c == '.' || c == '-' || c == '+';
}

ScalarType plain_type(std::string_view text) {
  if (!text.empty() && !may_be_typed(text[0])) return ScalarType::String;
  // Empty text is null; this test comes before the indexing below, which it keeps from reading an
  // empty view.
  if (is_null_text(text)) return ScalarType::Null;
  if (is_bool_text(text)) return ScalarType::Bool;
  if (!may_be_number(text[0])) return ScalarType::String;
  if (is_int_text(text)) return ScalarType::Int;
  if (is_float_text(text)) return ScalarType::Float;
  return ScalarType::String;
}

double float_of(std::string_view text) {
  if (is_special_float(text)) {
    // Only the special forms reach here, so text[1] exists; a sign or a second letter 'i' means
    // infinity.
    if (text[0] == '.' && (text[1] == 'n' || text[1] == 'N'))
      return std::numeric_limits<double>::quiet_NaN();
    return text[0] == '-' ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
  }
  // A leading '+' is removed because std::from_chars rejects it for doubles.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

Value int_value(std::string_view text) {
  int base = 10;
  std::string_view digits = text;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'o' || text[1] == 'x')) {
    base = text[1] == 'o' ? 8 : 16;
    digits = text.substr(2);
  }
  bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  std::uint64_t magnitude = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size())
    return Value(base == 10 ? float_of(text) : std::numeric_limits<double>::infinity());
  if (!negative) return Value(magnitude);
  constexpr std::uint64_t kLowest = std::uint64_t{1} << 63;
  // The magnitude of INT64_MIN is 2^63, so anything larger cannot be negated into an int64 and
  // becomes a double.
  if (magnitude > kLowest) return Value(float_of(text));
  // "-0" gives unsigned zero rather than a negative value.
  if (magnitude == 0) return Value(std::uint64_t{0});
  // Unsigned wraparound then conversion gives the negative value: "-5" gives 2^64-5, which
  // converts to -5, and 2^63 converts to INT64_MIN.
  return Value(static_cast<std::int64_t>(0 - magnitude));
}

}  // namespace

ScalarType tagged_or_plain_type(const Document& doc, const Node& scalar) {
  std::string_view tag = doc.tag(scalar);
  if (!tag.empty()) {
    // A non-specific "!" tag or the str tag always means a string. Other core tags classify the
    // text even when it is quoted, so a quoted "12" tagged as int is an Int.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return ScalarType::String;
    if (tag.starts_with(kCoreTag)) return plain_type(doc.text(scalar));
  }
  return scalar.plain ? plain_type(doc.text(scalar)) : ScalarType::String;
}

bool is_null(const Document& doc, const Node& node) {
  return node.kind == NodeKind::Scalar && core_type(doc, node) == ScalarType::Null;
}

Value core_value(const Document& doc, const Node& scalar) {
  std::string_view text = doc.text(scalar);
  switch (core_type(doc, scalar)) {
    case ScalarType::Null:
      return Value();
    case ScalarType::Bool:
      // Only the six boolean spellings classify as Bool, so the first letter decides true or
      // false.
      return Value(text[0] == 't' || text[0] == 'T');
    case ScalarType::Int:
      return int_value(text);
    case ScalarType::Float:
      return Value(float_of(text));
    case ScalarType::String:
      break;
  }
  return Value(std::string(text));
}

}  // namespace orvane::yaml
