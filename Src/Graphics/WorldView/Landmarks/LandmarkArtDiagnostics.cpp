/*
 * Turns art errors into short summaries and keeps the latest ones in memory for later queries. A
 * report is formatted into a tag, the summary part is copied into a fixed ring under a lock, and
 * the tag and any location tree are then freed. The running total doubles as a bookmark: take
 * ReportCount before some work and pass it to SummariesSince to get what was reported after.
 */
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"

#include "Graphics/WorldView/Map/ArtReport.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <cstdlib>
#include <string>

namespace LandmarkArtDiagnostics
{
namespace
{
constexpr uint32_t kKeptSummaries = 256;

struct Summaries
{
    std::mutex lock;
    uint32_t count = 0;
    std::string kept[kKeptSummaries];
};

Summaries& Kept()
{
    static Summaries summaries;
    return summaries;
}

// The summary's text after the owner part of the tag.
void Keep(const char* tag)
{
    // The 9 skipped below is the length of the marker with its trailing space. A tag without the
    // marker is kept whole.
    const char* summary = std::strstr(tag, "@summary ");
    Summaries& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    // The slot is the running count modulo 256, so report index 299 lands in slot 43 and
    // overwrites index 43.
    kept.kept[kept.count % kKeptSummaries] = summary ? summary + 9 : tag;
    ++kept.count;
}

char* Tag(const char* summaryFormat, const char* name)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return ArtReportTag(kOwner, summaryFormat, name ? name : "");
#pragma GCC diagnostic pop
}
} // namespace

char* BuildLocationTree(const char* root, uint32_t count, const char* const* items)
{
    if (count > 8)
        count = 8;
    auto item = [items](uint32_t i) { return items && items[i] ? items[i] : ""; };
    std::string text = std::string(root ? root : "") + ":";
    // Testing i + 1 avoids underflow when count is 0. With four items the first three are indented
    // 4, 8 and 12 spaces, and the last goes in the brackets.
    for (uint32_t i = 0; i + 1 < count; ++i)
        text += "\r\n" + std::string(4 * (i + 1), ' ') + ">> " + item(i);
    text += count > 0 ? std::string(" --> [ ") + item(count - 1) + " ]\r\n" : std::string("\r\n");
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out)
        return const_cast<char*>(kArtReportFailedTree);
    text.copy(out, text.size());
    out[text.size()] = '\0';
    return out;
}

void Report(const char* summaryFormat, const char* name, const char* root, uint32_t count, const char* const* items,
            bool plainTree)
{
    char* tag = Tag(summaryFormat, name);
    char* tree = plainTree ? ArtReportTree(root, count, items) : BuildLocationTree(root, count, items);
    Keep(tag);
    ArtReportFree(tree);
    ArtReportFree(tag);
}

void ReportText(const char* summaryFormat, const char* name, const char* text)
{
    (void)text; // composed by the caller, dropped as every tree is
    char* tag = Tag(summaryFormat, name);
    Keep(tag);
    ArtReportFree(tag);
}

uint32_t ReportCount()
{
    Summaries& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    return kept.count;
}

std::vector<std::string> SummariesSince(uint32_t since)
{
    Summaries& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    std::vector<std::string> out;
    // Starts no earlier than the oldest summary still held: with 300 reports and since at 10,
    // reading begins at 44.
    const uint32_t first = kept.count > kKeptSummaries ? std::max(since, kept.count - kKeptSummaries) : since;
    for (uint32_t i = first; i < kept.count; ++i)
        out.push_back(kept.kept[i % kKeptSummaries]);
    return out;
}
} // namespace LandmarkArtDiagnostics
