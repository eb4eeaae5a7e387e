#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"

#include "Graphics/WorldView/Map/ArtReport.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace LandmarkArtDiagnostics
{
namespace
{
std::atomic<uint32_t> g_Reports{0};
}

char* BuildLocationTree(const char* root, uint32_t count, const char* const* items)
{
    if (count > 8)
        count = 8;
    auto item = [items](uint32_t i) { return items && items[i] ? items[i] : ""; };
    std::string text = std::string(root ? root : "") + ":";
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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    char* tag = ArtReportTag(kOwner, summaryFormat, name ? name : "");
#pragma GCC diagnostic pop
    char* tree = plainTree ? ArtReportTree(root, count, items) : BuildLocationTree(root, count, items);
    ArtReportFree(tree);
    ArtReportFree(tag);
    g_Reports.fetch_add(1, std::memory_order_relaxed);
}

uint32_t ReportCount()
{
    return g_Reports.load(std::memory_order_relaxed);
}
} // namespace LandmarkArtDiagnostics
