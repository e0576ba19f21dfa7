/*
 * Binds a fast call's positional and keyword arguments into a fixed array of slots, raising
 * TypeError in the wording of Python's own parsers, then reads str and document-list arguments as
 * UTF-8 views. extract_documents copies each list into a tuple of its own, so every text it views
 * stays referenced for the rest of the call. items_of and items_in_place give the items of those
 * tuples, or of the caller's own lists, by identity for cache lookups. An error raised while
 * reading an argument gets a note naming the parameter.
 */
#include "python/arguments.h"

#include <string>

namespace orvane::python {
namespace {

// Conversion errors carry a note naming the parameter, as Python's own argument parsers do.
void note_parameter(const char* parameter) {
  PyObject *type, *value, *traceback;
  // The pending error is taken out so that add_note runs with no exception set, and normalizing
  // makes `value` an instance that has add_note. If add_note fails, that failure is cleared and
  // the original error is restored unchanged.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value) {
    std::string note = std::string("while processing '") + parameter + "'";
    PyObject* result = PyObject_CallMethod(value, "add_note", "s", note.c_str());
    if (result)
      Py_DECREF(result);
    else
      PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // {"a","b"} gives 'a' and 'b'; {"a","b","c"} gives 'a', 'b', and 'c'.
    if (i) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += "'" + names[i] + "'";
  }
  return out;
}

}  // namespace

bool bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, PyObject** slots) {
  // Null means "not given": the duplicate check below and the missing-argument check both rely on
  // every slot starting out null.
  for (int i = 0; i < sig.count; ++i) slots[i] = nullptr;
  if (nargs > sig.count) {
    // With count 6 and required 3, seven arguments give "takes from 3 to 6 positional arguments
    // but 7 were given".
    if (sig.required == sig.count)
      PyErr_Format(PyExc_TypeError, "%s() takes %d positional argument%s but %zd %s given",
                   sig.function, sig.count, sig.count == 1 ? "" : "s", nargs,
                   nargs == 1 ? "was" : "were");
    else
      PyErr_Format(PyExc_TypeError,
                   "%s() takes from %d to %d positional arguments but %zd %s given", sig.function,
                   sig.required, sig.count, nargs, nargs == 1 ? "was" : "were");
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
  Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    int index = -1;
    for (int i = 0; i < sig.count; ++i) {
      int equal = PyUnicode_CompareWithASCIIString(key, sig.names[i]);
      if (equal == 0) {
        index = i;
        break;
      }
    }
    if (index < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.function,
                   key);
      return false;
    }
    if (slots[index]) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.function,
                   sig.names[index]);
      return false;
    }
    // In a fast call the keyword values follow the positional ones, so the k-th keyword's value is
    // args[nargs + k].
    slots[index] = args[nargs + k];
  }
  std::vector<std::string> missing;
  // Only the first `required` slots are checked; a later slot stays null when omitted.
  for (int i = 0; i < sig.required; ++i)
    if (!slots[i]) missing.emplace_back(sig.names[i]);
  if (!missing.empty()) {
    PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional argument%s: %s",
                 sig.function, missing.size(), missing.size() == 1 ? "" : "s",
                 quoted_list(missing).c_str());
    return false;
  }
  return true;
}

bool extract_text(PyObject* object, const char* parameter, std::string_view& text) {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'str'",
                 Py_TYPE(object)->tp_name);
    note_parameter(parameter);
    return false;
  }
  // Compact ASCII text, nearly every document, is its own UTF-8: no call needed to find it.
  if (PyUnicode_IS_COMPACT_ASCII(object)) {
    text = std::string_view(static_cast<const char*>(PyUnicode_DATA(object)),
                            static_cast<std::size_t>(PyUnicode_GET_LENGTH(object)));
    return true;
  }
  Py_ssize_t size = 0;
  // The UTF-8 buffer is kept in the str object, so the view stays valid while the object lives. A
  // str holding lone surrogates fails here.
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (!data) {
    note_parameter(parameter);
    return false;
  }
  text = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

namespace {

// Without a global lock another thread may resize a list while it is read; tuples never change.
bool read_in_place(PyObject* list, std::span<PyObject* const>& items) {
#ifdef Py_GIL_DISABLED
  const bool readable = PyTuple_CheckExact(list);
#else
  const bool readable = PyList_CheckExact(list) || PyTuple_CheckExact(list);
#endif
  if (readable) {
    // These are the object's own item array, not a copy.
    items = {PySequence_Fast_ITEMS(list), static_cast<std::size_t>(PySequence_Fast_GET_SIZE(list))};
    return true;
  }
  return false;
}

}  // namespace

DocumentItems items_of(const CallDocuments& documents) {
  DocumentItems items;
  // A null tuple stands for an empty or absent list and leaves its span empty.
  for (std::size_t k = 0; k < items.size(); ++k)
    if (PyObject* tuple = documents.lists[k].get())
      items[k] = {&PyTuple_GET_ITEM(tuple, 0), static_cast<std::size_t>(PyTuple_GET_SIZE(tuple))};
  return items;
}

std::optional<DocumentItems> items_in_place(PyObject* views, std::span<PyObject* const> optional) {
  DocumentItems items;
  // Views are required and go in span 0; optional list k goes in span k + 1, and an absent or None
  // one leaves its span empty.
  if (!read_in_place(views, items[0])) return std::nullopt;
  for (std::size_t k = 0; k < optional.size(); ++k) {
    PyObject* list = optional[k];
    if (list && list != Py_None && !read_in_place(list, items[k + 1])) return std::nullopt;
  }
  return items;
}

bool extract_documents(PyObject* object, const char* parameter, bool optional, Owned& items,
                       std::vector<std::string_view>& texts) {
  // Nothing is read and `items` stays null, which counts as an empty list.
  if (!object || (optional && object == Py_None)) return true;
  if (PyUnicode_Check(object)) {
    PyErr_SetString(PyExc_TypeError,
                    "a 'str' cannot be extracted as a list of documents: pass a list of str");
    note_parameter(parameter);
    return false;
  }
  if (!PySequence_Check(object)) {
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to a list of documents",
                 Py_TYPE(object)->tp_name);
    note_parameter(parameter);
    return false;
  }
  Owned sequence(PySequence_Fast(object, "expected a sequence of str"));
  if (!sequence.get()) {
    note_parameter(parameter);
    return false;
  }
  // A list, the caller's own among them, is copied: its items are then ours until the call ends.
  Owned snapshot(PyList_Check(sequence.get()) ? PyList_AsTuple(sequence.get())
                                              : sequence.release());
  // A failed copy leaves its own error set, with no note added.
  if (!snapshot.get()) return false;
  const Py_ssize_t count = PyTuple_GET_SIZE(snapshot.get());
  texts.reserve(static_cast<std::size_t>(count));
  for (Py_ssize_t i = 0; i < count; ++i) {
    std::string_view text;
    if (!extract_text(PyTuple_GET_ITEM(snapshot.get(), i), parameter, text)) return false;
    texts.push_back(text);
  }
  // The texts view into the snapshot's str objects, so `items` must keep the snapshot for as long
  // as the texts are read. An empty list leaves `items` null, matching the null that CallDocuments
  // uses for an empty list.
  if (count > 0) items = std::move(snapshot);
  return true;
}

}  // namespace orvane::python
