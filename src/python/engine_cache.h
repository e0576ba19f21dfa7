// The cache of built engines: what a call built from its document texts (the loaded documents,
// validation's outcome and warnings, the engine; or the catalog) kept for later calls over the
// same texts, so that they skip loading, validation and building.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include "engine/pipeline/built_schema.h"
#include "python/arguments.h"
#include "schema/catalog/catalog.h"

namespace orvane::python {

// The default bound on what the cache holds, in (estimated) bytes.
constexpr std::size_t kDefaultCacheBytes = std::size_t{256} << 20;

// A least-recently-used cache bounded in bytes. An entry is keyed by the exact texts of the
// four document lists and keeps a reference to each text's str object: the same objects passed
// again are recognised by identity, one pointer comparison per document; equal texts in other
// objects by a hash of their bytes confirmed by comparing the bytes. Entries are immutable and
// shared: a call keeps its entry alive for as long as it reads it, even after eviction.
//
// Thread safety: one mutex guards the index. Lookup by identity and insertion run while the
// calling thread holds the interpreter (they take and drop references to str objects); lookup
// by content runs without it. No method waits for the interpreter while holding the mutex, and
// references are dropped only after the mutex is released.
class EngineCache {
 public:
  explicit EngineCache(std::size_t capacity_bytes);
  EngineCache(const EngineCache&) = delete;
  EngineCache& operator=(const EngineCache&) = delete;
  // Drops the references of every entry: only with the interpreter held.
  ~EngineCache();

  bool enabled() const { return capacity_ > 0; }

  // `Built` is BuiltSchema (compile and validate share it) or CatalogListing (catalog_list
  // keeps documentation as well, so its entries stand apart).

  // Interpreter held. The entry for these very objects, or null.
  template <typename Built>
  std::shared_ptr<const Built> find_same(const DocumentItems& items) {
    return std::static_pointer_cast<const Built>(find_same(use_of<Built>(), items));
  }

  // Interpreter not needed. The entry for texts equal to these, or null. `content_hash` is
  // `hash_contents(documents.texts)`.
  template <typename Built>
  std::shared_ptr<const Built> find_equal(const CallDocuments& documents,
                                          std::uint64_t content_hash) {
    return std::static_pointer_cast<const Built>(
        find_equal(use_of<Built>(), documents, content_hash));
  }

  // Interpreter held. Keeps `built` for these documents, evicting the least recently used
  // entries to stay within the bound; an entry larger than the bound is not kept, nor a build
  // that failed for a reason other than the documents.
  template <typename Built>
  void insert(const CallDocuments& documents, std::uint64_t content_hash,
              std::shared_ptr<const Built> built) {
    if constexpr (std::is_same_v<Built, BuiltSchema>)
      if (!built->reusable) return;
    const std::size_t built_bytes = built->footprint;
    insert(use_of<Built>(), documents, content_hash, std::move(built), built_bytes);
  }

 private:
  enum class Use { Schema, Catalog };
  template <typename Built>
  static constexpr Use use_of() {
    static_assert(std::is_same_v<Built, BuiltSchema> || std::is_same_v<Built, CatalogListing>);
    return std::is_same_v<Built, BuiltSchema> ? Use::Schema : Use::Catalog;
  }
  struct Entry;
  using Entries = std::list<Entry>;
  using Index = std::unordered_multimap<std::uint64_t, Entries::iterator>;

  std::shared_ptr<const void> find_same(Use use, const DocumentItems& items);
  std::shared_ptr<const void> find_equal(Use use, const CallDocuments& documents,
                                         std::uint64_t content_hash);
  void insert(Use use, const CallDocuments& documents, std::uint64_t content_hash,
              std::shared_ptr<const void> built, std::size_t built_bytes);
  Entries evict_until_fits(std::size_t charge);
  void unlink(Entries::iterator entry);

  const std::size_t capacity_;
  std::mutex mutex_;
  Entries entries_;  // most recently used first
  Index by_identity_;
  Index by_content_;
  std::size_t charged_ = 0;
};

// A hash of the four lists' texts, computed without the interpreter.
std::uint64_t hash_contents(const DocumentTexts& texts);

}  // namespace orvane::python
