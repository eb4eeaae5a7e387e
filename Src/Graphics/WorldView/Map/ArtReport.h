#pragma once
// The texts of a report on broken or missing art: a tag naming the owner and the summary, and
// a location tree into the art-definition file. Both are composed on the heap and released
// with ArtReportFree, which leaves the fixed failure texts alone.
#include <cstdint>

// "@assign <owner> @summary <summary>", the summary formatted printf-style; on a failed format
// a fixed tag whose summary is "TagConstructionFailed".
char* ArtReportTag(const char* owner, const char* summaryFormat, ...) __attribute__((format(printf, 2, 3)));
// The root and ":", then per item (at most eight) "\r\n", 4 x (i + 1) spaces, ">> " and the
// item; "<TreeString Construction Failed>\r\n" when it cannot be composed. Null items read as
// empty texts.
char* ArtReportTree(const char* root, uint32_t count, const char* const* items);
void ArtReportFree(char* text);

// The fixed texts (never freed).
extern const char kArtReportFailedTag[];
extern const char kArtReportFailedTree[];
