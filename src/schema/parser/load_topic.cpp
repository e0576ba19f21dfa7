/*
 * Reads one topic text with read_topic, labelling reading errors with kind "topic" and the path or
 * position.
 */
#include "schema/parser/labelled_reading.h"
#include "schema/parser/loader.h"
#include "schema/parser/topic_reader.h"

namespace orvane {

Topic load_topic(std::string_view text, std::size_t position, std::string_view path) {
  return read_labelled(text, {"topic", position, path}, read_topic);
}

}  // namespace orvane
