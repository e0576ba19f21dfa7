// The `orvane` extension module: three functions over the compile pipeline, validation and the
// catalog. No C++ exception leaves this file: each failure becomes exactly one Python exception.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "engine/pipeline/built_schema.h"
#include "engine/pipeline/compile.h"
#include "python/arguments.h"
#include "python/engine_cache.h"
#include "python/to_python.h"
#include "schema/catalog/catalog.h"
#include "schema/validation/warnings.h"

namespace orvane::python {
namespace {

// The module's state: the strings each compile result repeats, and the engine cache.
struct ModuleState {
  ResultStrings strings;
  // Owned: made by exec_module, destroyed by clear_module (both run with the interpreter held).
  EngineCache* cache;
};

ModuleState& module_state(PyObject* module) {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

// Raises ValueError with the whole message, NUL bytes included. A message that is not UTF-8
// is raised as before, through its C string.
void raise_failure(const Failure& failure) {
  const std::string_view message = failure.message();
  PyObject* text =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), nullptr);
  if (text == nullptr) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError, failure.what());
    return;
  }
  PyErr_SetObject(PyExc_ValueError, text);
  Py_DECREF(text);
}

// Runs `work`, turning any C++ exception into the matching Python exception. Each function's
// whole body runs inside, argument handling included, so no exception leaves the module.
template <typename Work>
PyObject* guarded(Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const Failure& failure) {
    raise_failure(failure);
    return nullptr;
  } catch (const std::exception& failure) {
    PyErr_SetString(PyExc_ValueError, failure.what());
    return nullptr;
  } catch (...) {
    PyErr_SetString(PyExc_ValueError, "internal error");
    return nullptr;
  }
}

// Lets other threads run Python while this one works on what it owns: the scope of one of these
// touches no Python object. The interpreter is taken back on every exit.
class InterpreterReleased {
 public:
  InterpreterReleased() : thread_(PyEval_SaveThread()) {}
  ~InterpreterReleased() { PyEval_RestoreThread(thread_); }
  InterpreterReleased(const InterpreterReleased&) = delete;
  InterpreterReleased& operator=(const InterpreterReleased&) = delete;

 private:
  PyThreadState* thread_;
};

// A build for the call's documents found by content or made afresh, without the interpreter; a
// fresh one is cached afterwards, with it.
template <typename Built>
struct Found {
  std::shared_ptr<const Built> built;
  bool fresh = false;
  std::uint64_t content_hash = 0;
};

// Without the interpreter: the cached entry for texts equal to the call's, else a new build.
// `build` turns DocumentTexts into a Built.
template <typename Built, typename Build>
Found<Built> find_or_build(EngineCache* cache, const CallDocuments& documents, Build build) {
  Found<Built> found;
  if (cache && cache->enabled()) {
    found.content_hash = hash_contents(documents.texts);
    found.built = cache->find_equal<Built>(documents, found.content_hash);
  }
  if (!found.built) {
    found.built = build(documents.texts);
    found.fresh = true;
  }
  return found;
}

// With the interpreter: caches a fresh build.
template <typename Built>
void remember(EngineCache* cache, const CallDocuments& documents, const Found<Built>& found) {
  if (found.fresh && cache && cache->enabled())
    cache->insert(documents, found.content_hash, found.built);
}

// What was built from the call's documents: the cached entry for these very objects, else (with
// the interpreter released) the entry for equal texts, else a new build, which is then cached.
template <typename Built, typename Build>
std::shared_ptr<const Built> obtain(EngineCache* cache, const CallDocuments& documents,
                                    Build build) {
  if (cache && cache->enabled())
    if (auto same = cache->find_same<Built>(items_of(documents))) return same;
  Found<Built> found;
  {
    InterpreterReleased released;
    found = find_or_build<Built>(cache, documents, build);
  }
  remember(cache, documents, found);
  return found.built;
}

// The cached build for the very objects the caller passed, found without copying the lists or
// reading a text; null when there is none, or when the lists are not plain lists and tuples.
template <typename Built>
std::shared_ptr<const Built> cached_in_place(EngineCache* cache, PyObject* views,
                                             std::span<PyObject* const> optional) {
  if (!cache || !cache->enabled()) return nullptr;
  const auto items = items_in_place(views, optional);
  return items ? cache->find_same<Built>(*items) : nullptr;
}

// Reads the document list in `slot` (0 views, 1 topics, 2 motifs, 3 saved queries).
bool extract_list(PyObject* object, const char* parameter, bool optional, std::size_t slot,
                  CallDocuments& documents) {
  std::vector<std::string_view>* texts[] = {&documents.texts.views, &documents.texts.topics,
                                            &documents.texts.motifs, &documents.texts.queries};
  return extract_documents(object, parameter, optional, documents.lists[slot], *texts[slot]);
}

constexpr const char* kCompileNames[] = {"views_yaml",  "query_json",  "dialect",
                                         "topics_yaml", "motifs_yaml", "queries_yaml"};
constexpr Signature kCompileSignature{"compile", kCompileNames, 6, 3};

// Validation's warnings are written once the call knows it reached validation, before its
// result or error is raised.
PyObject* compile(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[6];
    if (!bind_arguments(kCompileSignature, args, nargs, kwnames, slots)) return nullptr;
    ModuleState& state = module_state(module);
    auto schema = cached_in_place<BuiltSchema>(state.cache, slots[0], {slots + 3, 3});
    // A cached entry holds these very items, all str and all read before: no list needs reading.
    const bool read_lists = !schema;
    CallDocuments documents;
    std::string_view query_json, dialect;
    if ((read_lists && !extract_list(slots[0], "views_yaml", false, 0, documents)) ||
        !extract_text(slots[1], "query_json", query_json) ||
        !extract_text(slots[2], "dialect", dialect) ||
        (read_lists && (!extract_list(slots[3], "topics_yaml", true, 1, documents) ||
                        !extract_list(slots[4], "motifs_yaml", true, 2, documents) ||
                        !extract_list(slots[5], "queries_yaml", true, 3, documents))))
      return nullptr;
    if (read_lists && state.cache && state.cache->enabled())
      schema = state.cache->find_same<BuiltSchema>(items_of(documents));
    // Finding by content, building and compiling all run in one release of the interpreter.
    Found<BuiltSchema> found;
    std::span<const std::string> warnings;
    std::exception_ptr failure;
    CompileResult result;
    {
      InterpreterReleased released;
      try {
        if (!schema) {
          found = find_or_build<BuiltSchema>(state.cache, documents, build_schema);
          schema = found.built;
        }
        result = compile_query(*schema, query_json, dialect, warnings);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    remember(state.cache, documents, found);
    write_warnings(warnings);
    if (failure) std::rethrow_exception(failure);
    return to_python(result, state.strings);
  });
}

constexpr const char* kValidateNames[] = {"views_yaml", "topics_yaml"};
constexpr Signature kValidateSignature{"validate", kValidateNames, 2, 1};

// Shares compile's entries: over views and topics alone, loading and validation are the same.
PyObject* validate(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[2];
    if (!bind_arguments(kValidateSignature, args, nargs, kwnames, slots)) return nullptr;
    EngineCache* cache = module_state(module).cache;
    auto schema = cached_in_place<BuiltSchema>(cache, slots[0], {slots + 1, 1});
    if (!schema) {
      CallDocuments documents;
      if (!extract_list(slots[0], "views_yaml", false, 0, documents) ||
          !extract_list(slots[1], "topics_yaml", true, 1, documents))
        return nullptr;
      schema = obtain<BuiltSchema>(cache, documents, build_schema);
    }
    std::span<const std::string> warnings;
    try {
      check_validation(*schema, warnings);
    } catch (...) {
      write_warnings(warnings);
      throw;
    }
    write_warnings(warnings);
    Py_RETURN_TRUE;
  });
}

constexpr const char* kCatalogNames[] = {"views_yaml", "topics_yaml", "motifs_yaml",
                                         "queries_yaml"};
constexpr Signature kCatalogSignature{"catalog_list", kCatalogNames, 4, 1};

PyObject* catalog_list(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[4];
    if (!bind_arguments(kCatalogSignature, args, nargs, kwnames, slots)) return nullptr;
    EngineCache* cache = module_state(module).cache;
    auto catalog = cached_in_place<CatalogListing>(cache, slots[0], {slots + 1, 3});
    if (!catalog) {
      CallDocuments documents;
      if (!extract_list(slots[0], "views_yaml", false, 0, documents) ||
          !extract_list(slots[1], "topics_yaml", true, 1, documents) ||
          !extract_list(slots[2], "motifs_yaml", true, 2, documents) ||
          !extract_list(slots[3], "queries_yaml", true, 3, documents))
        return nullptr;
      catalog = obtain<CatalogListing>(cache, documents, [](const DocumentTexts& texts) {
        return std::make_shared<const CatalogListing>(list_catalog_documents(texts));
      });
    }
    if (catalog->load_failure) std::rethrow_exception(catalog->load_failure);
    return to_python(catalog->listing);
  });
}

PyDoc_STRVAR(compile_doc,
             "compile(views_yaml, query_json, dialect, topics_yaml=None, motifs_yaml=None, "
             "queries_yaml=None)\n"
             "--\n"
             "\n"
             "Compile a semantic query to SQL.\n"
             "\n"
             "Args:\n"
             "    views_yaml: List of .view.yml file contents (YAML strings).\n"
             "    query_json: Query as JSON string (same format as ``orvane query -q``).\n"
             "    dialect: SQL dialect string (e.g., \"postgres\", \"bigquery\", \"duckdb\").\n"
             "    topics_yaml: Optional list of .topic.yml file contents.\n"
             "    motifs_yaml: Optional list of .motif.yml file contents.\n"
             "    queries_yaml: Optional list of .query.yml file contents (saved queries).\n"
             "\n"
             "Returns:\n"
             "    dict with ``sql``, ``params``, ``columns``, and ``default_limit_applied`` keys.\n"
             "\n"
             "Raises:\n"
             "    ValueError: If inputs are invalid or compilation fails.");

PyDoc_STRVAR(validate_doc,
             "validate(views_yaml, topics_yaml=None)\n"
             "--\n"
             "\n"
             "Validate view YAML without compiling a query.\n"
             "\n"
             "Args:\n"
             "    views_yaml: List of .view.yml file contents (YAML strings).\n"
             "    topics_yaml: Optional list of .topic.yml file contents.\n"
             "\n"
             "Returns:\n"
             "    True if all views parse and validate successfully.\n"
             "\n"
             "Raises:\n"
             "    ValueError: If validation fails.");

PyDoc_STRVAR(catalog_list_doc,
             "catalog_list(views_yaml, topics_yaml=None, motifs_yaml=None, queries_yaml=None)\n"
             "--\n"
             "\n"
             "List all semantic objects (views, dimensions, measures, motifs, etc.).\n"
             "\n"
             "Args:\n"
             "    views_yaml: List of .view.yml file contents (YAML strings).\n"
             "    topics_yaml: Optional list of .topic.yml file contents.\n"
             "    motifs_yaml: Optional list of .motif.yml file contents.\n"
             "    queries_yaml: Optional list of .query.yml file contents (saved queries).\n"
             "\n"
             "Returns:\n"
             "    list of dicts, each with ``kind``, ``name``, ``description``, ``view``,\n"
             "    ``member_type``, and ``meta`` keys.\n"
             "\n"
             "Raises:\n"
             "    ValueError: If inputs are invalid.");

PyMethodDef kMethods[] = {
    {"compile", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(compile)),
     METH_FASTCALL | METH_KEYWORDS, compile_doc},
    {"validate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(validate)),
     METH_FASTCALL | METH_KEYWORDS, validate_doc},
    {"catalog_list", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(catalog_list)),
     METH_FASTCALL | METH_KEYWORDS, catalog_list_doc},
    {nullptr, nullptr, 0, nullptr}};

// The cache's bound: ORVANE_CACHE_BYTES, read when the module is imported, a whole number of
// bytes (0 turns the cache off); unset or empty gives the default. False with ValueError set.
bool cache_capacity(std::size_t& bytes) {
  bytes = kDefaultCacheBytes;
  const char* text = std::getenv("ORVANE_CACHE_BYTES");
  if (!text || !*text) return true;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, bytes);
  if (error == std::errc() && stop == end) return true;
  PyErr_Format(PyExc_ValueError, "ORVANE_CACHE_BYTES must be a whole number of bytes, not '%s'",
               text);
  return false;
}

// The execution step of multi-phase initialisation: the functions are added and the state made
// here. Python allocates the state zeroed, so every string and the cache start out null.
int exec_module(PyObject* module) {
  ModuleState& state = module_state(module);
  std::size_t capacity = 0;
  if (!make_result_strings(state.strings) || !cache_capacity(capacity)) return -1;
  try {
    state.cache = std::make_unique<EngineCache>(capacity).release();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return -1;
  }
  return PyModule_AddFunctions(module, kMethods);
}

int traverse_module(PyObject* module, visitproc visit, void* arg) {
  return visit_result_strings(module_state(module).strings, visit, arg);
}

int clear_module(PyObject* module) {
  ModuleState& state = module_state(module);
  clear_result_strings(state.strings);
  std::unique_ptr<EngineCache>(std::exchange(state.cache, nullptr));
  return 0;
}

void free_module(void* module) {
  clear_module(static_cast<PyObject*>(module));
}

PyModuleDef_Slot kSlots[] = {{Py_mod_exec, reinterpret_cast<void*>(exec_module)},
#ifdef Py_mod_multiple_interpreters
                             {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
#ifdef Py_mod_gil
                             {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
                             {0, nullptr}};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT, "orvane",     "The orvane Python module.",
                       sizeof(ModuleState),   nullptr,      kSlots,
                       traverse_module,       clear_module, free_module};

}  // namespace
}  // namespace orvane::python

PyMODINIT_FUNC PyInit_orvane(void) {
  return PyModuleDef_Init(&orvane::python::kModule);
}
