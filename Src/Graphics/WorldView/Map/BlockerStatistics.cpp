// The statistics the blocker database writes at shut-down. Lines are formatted into a
// 256-character buffer; one that would not fit is not written.
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"

#include "Platform/Log.h"

#include <cstdarg>
#include <cstdio>

namespace
{
__attribute__((format(printf, 1, 2))) void WriteLine(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length >= 0 && length <= 255)
        Platform::LogWrite(u"BlockerLog.log", text);
}
} // namespace

void BlockerDatabase::WriteStatistics() const
{
    WriteLine("Fewer than %d Large Blockers\n", static_cast<int>(m_uRecordBlockCount));
    WriteLine("Small Blockers: /nBin Size %3.2f,%3.2f\n", static_cast<double>(m_Bins.GetBinSizeX()),
              static_cast<double>(m_Bins.GetBinSizeY()));
    float widths = 0.0f, heights = 0.0f;
    int count = 0;
    for (uint32_t bin = 0; bin < m_Bins.GetBinCount(); ++bin)
    {
        const int32_t column = static_cast<int32_t>(bin % static_cast<uint32_t>(m_Bins.GetBinsX()));
        const int32_t row = static_cast<int32_t>(bin / static_cast<uint32_t>(m_Bins.GetBinsX()));
        int inBin = 0;
        for (DecalBinLink* link = m_Bins.GetBinHead(column, row); link; link = link->next)
        {
            const Blocker& blocker = *static_cast<const Blocker*>(m_Bins.GetNode(link));
            widths += blocker.bounds.maxX - blocker.bounds.minX;
            heights += blocker.bounds.maxY - blocker.bounds.minY;
            ++inBin;
        }
        count += inBin;
        WriteLine("%d,", inBin);
    }
    // No binned blocker gives non-finite averages, as the log has always shown.
    const float inverse = 1.0f / static_cast<float>(count);
    WriteLine("\nBlocker Average Size = %3.2f, %3.2f\n", static_cast<double>(inverse * widths),
              static_cast<double>(inverse * heights));
    WriteLine("%d Small Blockers \n", count);
}
