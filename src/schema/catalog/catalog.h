// The catalog: one entry per semantic object, in a fixed order.
#pragma once

#include <exception>

#include "common/value.h"
#include "schema/models/semantic_layer.h"
#include "schema/parser/loader.h"

namespace orvane {

// An array of objects, each with its keys in ascending byte order. Never validates.
Value list_catalog(const SemanticLayer& layer);

// The catalog of one set of document texts, or the loader's failure: what `catalog_list`
// answers for those texts, kept whole so that it can be answered again.
struct CatalogListing {
  std::exception_ptr load_failure;
  Value listing;
  // An estimate of the memory the listing holds, in bytes.
  std::size_t footprint = 0;
};

// Loads every document with its documentation and lists it. Only what no call could keep
// (memory exhaustion) is thrown; a loading failure is recorded.
CatalogListing list_catalog_documents(const DocumentTexts& documents);

}  // namespace orvane
