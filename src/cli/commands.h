// The three commands of `orvane`, each writing its output and returning the exit status.
#pragma once

#include "cli/options.h"
#include "schema/files/document_files.h"

namespace orvane::cli {

// Exit statuses: the documents or the query are in error; the command line or a file is.
inline constexpr int kDocumentError = 1;
inline constexpr int kUsageError = 2;

// Each throws Failure for what `compile`, `validate` or `catalog_list` would raise as
// ValueError; the caller prints it and exits with kDocumentError.
int run_query(const Options& options, const DocumentFiles& files);
int run_validate(const DocumentFiles& files);
int run_catalog(const Options& options, const DocumentFiles& files);

// Writes all of `text` to standard output.
void write_out(std::string_view text);

}  // namespace orvane::cli
