#pragma once
// Reports on broken or missing landmark art: a report tag (owner and summary) and a location
// tree into the art-definition file are composed and released again. Nothing is written,
// shown or stored; the caller goes on as its reader says.
#include <cstdint>
#include <string>
#include <vector>

namespace LandmarkArtDiagnostics
{
// The owner of every landmark report tag.
inline constexpr const char kOwner[] = "WorldView_Landmarks";

// "<root>:", then per item but the last "\r\n", 4 x (i + 1) spaces, ">> " and the item, then
// " --> [ <last> ]\r\n"; at most eight items. Freed with ArtReportFree.
char* BuildLocationTree(const char* root, uint32_t count, const char* const* items);

// Composes and drops a report: the summary format takes the name (may be null) as its one %s.
// The plain tree (no arrow) is for the readers that ask for it.
void Report(const char* summaryFormat, const char* name, const char* root, uint32_t count, const char* const* items,
            bool plainTree = false);

// A report whose location text the caller composed.
void ReportText(const char* summaryFormat, const char* name, const char* text);

// Reports composed since start-up, so a test can tell a report was made.
uint32_t ReportCount();
// The summaries of the reports numbered `since` and later, of the last 256 kept.
std::vector<std::string> SummariesSince(uint32_t since);
} // namespace LandmarkArtDiagnostics
