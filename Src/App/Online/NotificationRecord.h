#pragma once
// Reading a notification record from the service within its bounds: a missing text reads as
// empty, a stated count never reaches past the entries present, long texts are cut.
#include "OmbrelLive/Client/Notification.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace NotificationRecord
{
// Texts written to a log line are cut here.
inline constexpr int kLogText = 4096;
inline constexpr size_t kDocumentIdMax = 255;
inline constexpr size_t kDocumentTextMax = 1u << 20;
// A legal record carries at most this many documents.
inline constexpr size_t kMaxLegalDocuments = 16;

inline const char* Text(const OmbrelLive::Notification& record, size_t index)
{
    return index < record.texts.size() ? record.texts[index].c_str() : "";
}

inline std::string Bounded(const std::string& text, size_t maximum)
{
    // Up to the first NUL, as the service's texts end there.
    const size_t end = std::min({text.find('\0'), text.size(), maximum});
    return text.substr(0, end);
}

inline size_t Clamp(int64_t stated, size_t present)
{
    return stated < 0 ? present : std::min(size_t(stated), present);
}

inline size_t EntryCount(const OmbrelLive::Notification& record)
{
    return Clamp(record.statedCount, record.entries.size());
}

inline size_t DocumentCount(const OmbrelLive::Notification& record)
{
    return std::min(Clamp(record.statedCount, record.documents.size()), kMaxLegalDocuments);
}

// The size a data record may claim is the data it holds (size 0: all of it).
inline uint32_t DataSize(const OmbrelLive::Notification& record)
{
    const size_t held = record.data.size();
    return uint32_t(record.size == 0 ? held : std::min<size_t>(record.size, held));
}

inline uint32_t EntrySize(const OmbrelLive::NotificationEntry& entry)
{
    const size_t held = entry.data.size();
    return uint32_t(entry.size == 0 ? held : std::min<size_t>(entry.size, held));
}

// Logs a record whose stated count is larger than what it holds.
void ReportCutRecord(const OmbrelLive::Notification& record);
} // namespace NotificationRecord
