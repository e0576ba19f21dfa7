/*
 * Serialises a Value tree to compact JSON and measures its memory. append_value visits the variant
 * and recurses through arrays and objects without writing blanks; object members keep their stored
 * order, so duplicate keys are written as they stand. footprint adds the size of the root record
 * to the heap bytes that HeapBytes finds by recursing the same way.
 */
#include "common/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvane {
namespace {

// NaN and the infinities have no JSON form and become null. Otherwise to_chars gives the shortest
// text that reads back to the same double; when it has no point or exponent, as "3" for 3.0, ".0"
// is appended to give "3.0".
void append_number(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  out += text;
  // Keep a float recognisable as one when written back.
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void append_value(std::string& out, const Value& value) {
  struct Writer {
    std::string& out;
    void operator()(std::monostate) { out += "null"; }
    void operator()(bool b) { out += b ? "true" : "false"; }
    void operator()(std::int64_t i) { out += std::to_string(i); }
    void operator()(std::uint64_t u) { out += std::to_string(u); }
    void operator()(double d) { append_number(out, d); }
    void operator()(const std::string& s) { append_json_string(out, s); }
    void operator()(const ValueArray& a) {
      out += '[';
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) out += ',';
        append_value(out, a[i]);
      }
      out += ']';
    }
    void operator()(const ValueObject& o) {
      out += '{';
      for (size_t i = 0; i < o.size(); ++i) {
        if (i) out += ',';
        append_json_string(out, o[i].first);
        out += ':';
        append_value(out, o[i].second);
      }
      out += '}';
    }
  };
  std::visit(Writer{out}, value.data);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string to_compact_json(const Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

namespace {

// The heap memory behind each kind of value; the value's own record is counted by its owner.
struct HeapBytes {
  std::size_t operator()(const std::string& text) const { return text.capacity(); }
  std::size_t operator()(const ValueArray& array) const {
    // Reserved but unused slots count too, each at the full size of a Value; the items' own heap
    // memory is added on top.
    std::size_t bytes = array.capacity() * sizeof(Value);
    for (const Value& item : array) bytes += std::visit(HeapBytes{}, item.data);
    return bytes;
  }
  std::size_t operator()(const ValueObject& object) const {
    // Each key counts by its capacity as well as each value's heap bytes.
    std::size_t bytes = object.capacity() * sizeof(ValueObject::value_type);
    for (const auto& [key, item] : object)
      bytes += key.capacity() + std::visit(HeapBytes{}, item.data);
    return bytes;
  }
  template <typename Scalar>
  std::size_t operator()(const Scalar&) const {
    return 0;
  }
};

}  // namespace

// The root's record is added here because HeapBytes counts only what lies behind a value.
std::size_t footprint(const Value& value) {
  return sizeof(Value) + std::visit(HeapBytes{}, value.data);
}

}  // namespace orvane
