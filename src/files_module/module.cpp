// The `orvane_files` extension module: finds and reads document files the way the `orvane`
// command does, so that a folder of documents can be handed to `orvane.compile`.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "schema/files/document_files.h"

namespace orvane::files_module {
namespace {

// Gives up the interpreter lock for the life of the object.
class ReleasedLock {
 public:
  ReleasedLock() : thread_(PyEval_SaveThread()) {}
  ~ReleasedLock() { PyEval_RestoreThread(thread_); }
  ReleasedLock(const ReleasedLock&) = delete;
  ReleasedLock& operator=(const ReleasedLock&) = delete;

 private:
  PyThreadState* thread_;
};

// Reads the files and loads every document once, so that a document's reading error names its
// path now rather than a position later. Touches no Python object, so it runs without the
// interpreter lock.
DocumentFiles read_and_check(const std::vector<std::string>& paths) {
  ReleasedLock released;
  DocumentFiles files = read_document_files(paths);
  load_documents(files.texts(), yaml::Documentation::CheckOnly);
  return files;
}

void raise_value_error(std::string_view message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "surrogateescape");
  if (!text) return;
  PyErr_SetObject(PyExc_ValueError, text);
  Py_DECREF(text);
}

// The OSError subclass of the error number (FileNotFoundError, PermissionError, ...), naming
// the path.
void raise_file_error(const FileError& error) {
  PyObject* path = PyUnicode_DecodeFSDefaultAndSize(error.path().data(),
                                                    static_cast<Py_ssize_t>(error.path().size()));
  if (!path) return;
  errno = error.error_number();
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
  Py_DECREF(path);
}

// Each argument is a str, bytes or os.PathLike, encoded as the file system expects.
bool extract_paths(PyObject* const* args, Py_ssize_t nargs, std::vector<std::string>& paths) {
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    PyObject* encoded = nullptr;
    if (!PyUnicode_FSConverter(args[i], &encoded)) return false;
    paths.emplace_back(PyBytes_AS_STRING(encoded),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
    Py_DECREF(encoded);
  }
  return true;
}

PyObject* text_list(const std::vector<DocumentFile>& files) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(files.size()));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Loading has checked that every text is UTF-8.
    PyObject* text = PyUnicode_DecodeUTF8(files[i].text.data(),
                                          static_cast<Py_ssize_t>(files[i].text.size()), nullptr);
    if (!text) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), text);
  }
  return list;
}

// The texts under the names of `orvane.compile`'s parameters.
PyObject* documents_dict(const DocumentFiles& files) {
  const std::pair<const char*, const std::vector<DocumentFile>*> lists[] = {
      {"views_yaml", &files.views},
      {"topics_yaml", &files.topics},
      {"motifs_yaml", &files.motifs},
      {"queries_yaml", &files.queries}};
  PyObject* dict = PyDict_New();
  if (!dict) return nullptr;
  for (const auto& [key, list] : lists) {
    PyObject* texts = text_list(*list);
    const bool failed = !texts || PyDict_SetItemString(dict, key, texts) < 0;
    Py_XDECREF(texts);
    if (failed) {
      Py_DECREF(dict);
      return nullptr;
    }
  }
  return dict;
}

PyObject* load_documents(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  try {
    std::vector<std::string> paths;
    if (!extract_paths(args, nargs, paths)) return nullptr;
    return documents_dict(read_and_check(paths));
  } catch (const FileError& error) {
    raise_file_error(error);
  } catch (const Failure& failure) {
    raise_value_error(failure.message());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    raise_value_error(error.what());
  }
  return nullptr;
}

PyDoc_STRVAR(load_documents_doc,
             "load_documents(*paths)\n"
             "--\n"
             "\n"
             "Read the document files under the given paths, as the ``orvane`` command does.\n"
             "\n"
             "Args:\n"
             "    paths: Files or directories (str or os.PathLike); none means the current\n"
             "        directory. Directories are searched recursively, in sorted path order and\n"
             "        skipping hidden entries, for *.view.yml, *.topic.yml, *.motif.yml and\n"
             "        *.query.yml (also .yaml).\n"
             "\n"
             "Returns:\n"
             "    dict with ``views_yaml``, ``topics_yaml``, ``motifs_yaml`` and ``queries_yaml``\n"
             "    keys, each a list of document texts, ready for ``orvane.compile(**documents,\n"
             "    query_json=..., dialect=...)``.\n"
             "\n"
             "Raises:\n"
             "    OSError: If a path cannot be read (FileNotFoundError for a missing one).\n"
             "    ValueError: If a document cannot be read as its kind (the message names its\n"
             "        path), or a named file is not a document file.");

PyMethodDef kMethods[] = {
    {"load_documents", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(load_documents)),
     METH_FASTCALL, load_documents_doc},
    {nullptr, nullptr, 0, nullptr}};

int exec_module(PyObject* module) {
  return PyModule_AddFunctions(module, kMethods);
}

PyModuleDef_Slot kSlots[] = {{Py_mod_exec, reinterpret_cast<void*>(exec_module)},
#ifdef Py_mod_multiple_interpreters
                             {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
#ifdef Py_mod_gil
                             {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
                             {0, nullptr}};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT,
                       "orvane_files",
                       "Document files for orvane: find and read them as the orvane command does.",
                       0,
                       nullptr,
                       kSlots,
                       nullptr,
                       nullptr,
                       nullptr};

}  // namespace
}  // namespace orvane::files_module

PyMODINIT_FUNC PyInit_orvane_files(void) {
  return PyModuleDef_Init(&orvane::files_module::kModule);
}
