#include "python/engine_cache.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

namespace orvane::python {
namespace {

// The fixed cost of an entry and of each document it references.
constexpr std::size_t kEntryBytes = 512;
constexpr std::size_t kDocumentBytes = 96;

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::array<const std::vector<std::string_view>*, 4> lists_of(const DocumentTexts& texts) {
  return {&texts.views, &texts.topics, &texts.motifs, &texts.queries};
}

// The items of the four lists, list boundaries included: the same objects give the same hash.
std::uint64_t hash_identities(const DocumentItems& items) {
  std::uint64_t seed = 0;
  for (const auto& list : items) {
    seed = mix(seed, list.size());
    for (PyObject* item : list) seed = mix(seed, reinterpret_cast<std::uintptr_t>(item));
  }
  return seed;
}

bool same_items(const DocumentItems& left, const DocumentItems& right) {
  for (std::size_t k = 0; k < left.size(); ++k)
    if (!std::equal(left[k].begin(), left[k].end(), right[k].begin(), right[k].end())) return false;
  return true;
}

bool equal_texts(const DocumentTexts& left, const DocumentTexts& right) {
  return left.views == right.views && left.topics == right.topics && left.motifs == right.motifs &&
         left.queries == right.queries;
}

// The texts an entry keeps alive, with their str objects.
std::size_t kept_text_bytes(const DocumentTexts& texts) {
  std::size_t documents = 0;
  for (const auto* list : lists_of(texts)) documents += list->size();
  return text_bytes(texts) + documents * kDocumentBytes;
}

}  // namespace

std::uint64_t hash_contents(const DocumentTexts& texts) {
  std::uint64_t seed = 0;
  for (const auto* list : lists_of(texts)) {
    seed = mix(seed, list->size());
    for (std::string_view text : *list) seed = mix(seed, std::hash<std::string_view>{}(text));
  }
  return seed;
}

struct EngineCache::Entry {
  Use use;
  std::array<Owned, 4> lists;  // new references to the call's tuples: the texts' owners
  DocumentItems items;         // the tuples' items
  DocumentTexts texts;
  std::uint64_t identity_hash;
  std::uint64_t content_hash;
  std::size_t charge;
  std::shared_ptr<const void> built;
};

EngineCache::EngineCache(std::size_t capacity_bytes) : capacity_(capacity_bytes) {}

EngineCache::~EngineCache() = default;

std::shared_ptr<const void> EngineCache::find_same(Use use, const DocumentItems& items) {
  if (!enabled()) return nullptr;
  const std::uint64_t hash = hash_identities(items);
  std::lock_guard lock(mutex_);
  auto [first, last] = by_identity_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    Entry& entry = *it->second;
    if (entry.use != use || !same_items(entry.items, items)) continue;
    entries_.splice(entries_.begin(), entries_, it->second);
    return entry.built;
  }
  return nullptr;
}

std::shared_ptr<const void> EngineCache::find_equal(Use use, const CallDocuments& documents,
                                                    std::uint64_t content_hash) {
  if (!enabled()) return nullptr;
  std::lock_guard lock(mutex_);
  auto [first, last] = by_content_.equal_range(content_hash);
  for (auto it = first; it != last; ++it) {
    Entry& entry = *it->second;
    if (entry.use != use || !equal_texts(entry.texts, documents.texts)) continue;
    entries_.splice(entries_.begin(), entries_, it->second);
    return entry.built;
  }
  return nullptr;
}

void EngineCache::unlink(Entries::iterator entry) {
  for (Index* index : {&by_identity_, &by_content_}) {
    const std::uint64_t hash = index == &by_identity_ ? entry->identity_hash : entry->content_hash;
    auto [first, last] = index->equal_range(hash);
    for (auto it = first; it != last; ++it)
      if (it->second == entry) {
        index->erase(it);
        break;
      }
  }
  charged_ -= entry->charge;
}

// Called with the mutex held; the evicted entries are returned so that their references are
// dropped after it is released.
EngineCache::Entries EngineCache::evict_until_fits(std::size_t charge) {
  Entries evicted;
  while (!entries_.empty() && charged_ + charge > capacity_) {
    auto last = std::prev(entries_.end());
    unlink(last);
    evicted.splice(evicted.begin(), entries_, last);
  }
  return evicted;
}

// An entry is charged for its texts, which it keeps alive, and for what was built from them.
void EngineCache::insert(Use use, const CallDocuments& documents, std::uint64_t content_hash,
                         std::shared_ptr<const void> built, std::size_t built_bytes) {
  const std::size_t charge = kEntryBytes + kept_text_bytes(documents.texts) + built_bytes;
  if (!enabled() || charge > capacity_) return;
  Entries fresh;
  Entry& entry = fresh.emplace_back();
  entry.use = use;
  for (std::size_t k = 0; k < entry.lists.size(); ++k)
    entry.lists[k] = Owned(Py_XNewRef(documents.lists[k].get()));
  entry.texts = documents.texts;
  entry.items = items_of(documents);
  entry.identity_hash = hash_identities(entry.items);
  entry.content_hash = content_hash;
  entry.charge = charge;
  entry.built = std::move(built);

  Entries evicted;
  {
    std::lock_guard lock(mutex_);
    // Another thread may have built the same texts meanwhile; the first entry stays.
    auto [first, last] = by_content_.equal_range(content_hash);
    for (auto it = first; it != last; ++it)
      if (it->second->use == use && equal_texts(it->second->texts, documents.texts)) return;
    evicted = evict_until_fits(charge);
    entries_.splice(entries_.begin(), fresh);
    by_identity_.emplace(entry.identity_hash, entries_.begin());
    by_content_.emplace(content_hash, entries_.begin());
    charged_ += charge;
  }
}

}  // namespace orvane::python
