// The query JSON reader: every text ends in a request or a Failure.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/failure.h"
#include "engine/query/query_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    orvane::parse_query_json(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const orvane::Failure&) {
  }
  return 0;
}
