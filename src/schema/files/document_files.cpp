#include "schema/files/document_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "schema/yaml/limits.h"

namespace orvane {
namespace fs = std::filesystem;

FileError::FileError(std::string path, int error_number)
    : Failure("cannot read '" + path + "': " + std::system_category().message(error_number)),
      path_(std::move(path)),
      error_number_(error_number) {}

namespace {

enum class Kind { View, Topic, Motif, Query, None };

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The document kind a file name's suffix declares.
Kind kind_of(std::string_view name) {
  static constexpr std::pair<std::string_view, Kind> kSuffixes[] = {
      {".view.yml", Kind::View},    {".view.yaml", Kind::View},  {".topic.yml", Kind::Topic},
      {".topic.yaml", Kind::Topic}, {".motif.yml", Kind::Motif}, {".motif.yaml", Kind::Motif},
      {".query.yml", Kind::Query},  {".query.yaml", Kind::Query}};
  for (const auto& [suffix, kind] : kSuffixes)
    if (ends_with(name, suffix)) return kind;
  return Kind::None;
}

bool is_hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name.front() == '.';
}

// Reads a whole regular file. Opening without blocking keeps a named pipe from stalling the
// call; the size is checked before anything is read, so a huge file costs nothing.
std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw FileError(path, errno);
  if (S_ISDIR(info.st_mode)) throw FileError(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw Failure("'" + path + "' is not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > yaml::kMaxDocumentBytes)
    throw Failure("'" + path + "' is larger than a document may be (64 MiB)");
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(path, errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return text;
}

// The document files below a directory, sorted by path. Hidden entries (editor files, .git,
// virtual environments) are skipped; symbolic links to directories are not followed, so a
// link cycle cannot make the walk endless.
std::vector<fs::path> files_below(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::recursive_directory_iterator walk(root, error), end;
  for (; !error && walk != end; walk.increment(error)) {
    const fs::path& path = walk->path();
    // A broken link is not a directory; if it has a document's name, reading it reports it.
    std::error_code ignored;
    if (is_hidden(path)) {
      if (walk->is_directory(ignored)) walk.disable_recursion_pending();
      continue;
    }
    if (kind_of(path.filename().string()) != Kind::None && !walk->is_directory(ignored))
      found.push_back(path.lexically_normal());
  }
  if (error) throw FileError(root.string(), error.value());
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return found;
}

class Collector {
 public:
  void add(const fs::path& path) {
    std::error_code error;
    // A file reached twice (named and inside a named directory, or through two links) would
    // define everything in it twice.
    const fs::path identity = fs::weakly_canonical(path, error);
    if (!seen_.insert(error ? path.native() : identity.native()).second) return;
    DocumentFile file{path.string(), read_file(path.string())};
    list(kind_of(path.filename().string())).push_back(std::move(file));
  }

  DocumentFiles take() { return std::move(files_); }

 private:
  std::vector<DocumentFile>& list(Kind kind) {
    switch (kind) {
      case Kind::View:
        return files_.views;
      case Kind::Topic:
        return files_.topics;
      case Kind::Motif:
        return files_.motifs;
      case Kind::Query:
      case Kind::None:
        break;
    }
    return files_.queries;
  }

  DocumentFiles files_;
  std::set<std::string> seen_;
};

void add_named(Collector& collector, const std::string& name) {
  const fs::path path = fs::path(name).lexically_normal();
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) throw FileError(name, error.value());
  if (fs::is_directory(status)) {
    for (const fs::path& file : files_below(path)) collector.add(file);
    return;
  }
  if (kind_of(path.filename().string()) == Kind::None)
    throw Failure("'" + name +
                  "' is not a document file: its name must end in .view.yml, .topic.yml, "
                  ".motif.yml or .query.yml (or .yaml)");
  collector.add(path);
}

void add_texts(const std::vector<DocumentFile>& files, std::vector<std::string_view>& texts,
               std::vector<std::string_view>& paths) {
  for (const DocumentFile& file : files) {
    texts.push_back(file.text);
    paths.push_back(file.path);
  }
}

}  // namespace

DocumentTexts DocumentFiles::texts() const {
  DocumentTexts out;
  add_texts(views, out.views, out.paths.views);
  add_texts(topics, out.topics, out.paths.topics);
  add_texts(motifs, out.motifs, out.paths.motifs);
  add_texts(queries, out.queries, out.paths.queries);
  return out;
}

DocumentFiles read_document_files(const std::vector<std::string>& paths) {
  Collector collector;
  if (paths.empty()) add_named(collector, ".");
  for (const std::string& path : paths) add_named(collector, path);
  return collector.take();
}

}  // namespace orvane
