// Argument handling in the wording Python uses for its own functions.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "python/owned.h"
#include "schema/parser/loader.h"

namespace orvane::python {

// A function's parameters: all may be passed by position or keyword; the first `required` must be.
struct Signature {
  const char* function;
  const char* const* names;
  int count;
  int required;
};

// Fills `slots` (count entries, null where omitted) from a fast call. Borrowed references.
// Returns false with TypeError set.
bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, PyObject** slots);

// The text of a str argument. Returns false with the error set and noted.
bool extract_text(PyObject* object, const char* parameter, std::string_view& text);

// The document lists of one call. Each list is copied into a tuple of its own as it is read, so
// that the call holds a reference to every item whose text it reads: Python code that runs later
// in the call (another argument's __iter__, another thread) may empty the caller's list, but
// cannot free a text the call is still reading.
struct CallDocuments {
  // The tuples of views, topics, motifs and saved queries; null where a list is empty or absent.
  std::array<Owned, 4> lists;
  // Views into the UTF-8 text of the tuples' items.
  DocumentTexts texts;
};

// The items of the four document lists, by identity.
using DocumentItems = std::array<std::span<PyObject* const>, 4>;

// The items of `documents`' tuples.
DocumentItems items_of(const CallDocuments& documents);

// The items of document lists as the caller passed them (null for an absent one), read in place
// without running Python code or reading any text: only when `views` is an exact list or tuple and
// each of `optional` is absent, None, or one. Nothing otherwise. Valid until Python code runs.
std::optional<DocumentItems> items_in_place(PyObject* views, std::span<PyObject* const> optional);

// Reads a document list, a sequence of str (never a str itself), into `items` and `texts`;
// None or absent gives an empty list when `optional`. Returns false with TypeError set and noted.
bool extract_documents(PyObject* object, const char* parameter, bool optional, Owned& items,
                       std::vector<std::string_view>& texts);

}  // namespace orvane::python
