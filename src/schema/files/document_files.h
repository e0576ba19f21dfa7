// Finding document files under the paths a user names, and reading them, the same way for the
// `orvane` command and for `orvane.load_documents`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "schema/parser/loader.h"

namespace orvane {

// A path that could not be read: missing, unreadable, or not a file. Carries the system's error
// number so that Python can raise the matching OSError.
class FileError : public Failure {
 public:
  FileError(std::string path, int error_number);

  const std::string& path() const { return path_; }
  int error_number() const { return error_number_; }

 private:
  std::string path_;
  int error_number_;
};

struct DocumentFile {
  std::string path;  // as the user named it, joined and normalised
  std::string text;
};

// The documents found, by kind, each list in the order found.
struct DocumentFiles {
  std::vector<DocumentFile> views;
  std::vector<DocumentFile> topics;
  std::vector<DocumentFile> motifs;
  std::vector<DocumentFile> queries;

  // The texts for the loader, with each file's path to name it in reading errors. Borrows from
  // this object.
  DocumentTexts texts() const;
};

// Reads the documents under `paths` (the current directory when there are none). A directory is
// searched recursively for *.view.yml, *.topic.yml, *.motif.yml and *.query.yml (also .yaml),
// skipping hidden entries, in sorted path order; a file is taken by its suffix. Paths are read
// in the order given and a file reached twice is read once. Throws FileError for a path that
// cannot be read, and Failure for a named file without a document suffix or a file larger than a
// document may be.
DocumentFiles read_document_files(const std::vector<std::string>& paths);

}  // namespace orvane
