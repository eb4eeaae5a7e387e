/*
 * Writes text to one log file, while the owning LogFileSet decides whether and where it may do so.
 * SetFileName and then Open have to come before any output. Printf, WriteDate and WriteSeparator
 * all pass through PrintfV, which builds a complete line in m_Text; WriteRaw sends its text
 * unchanged. m_Lock guards the name, file, buffer and link to the set, and it has to be
 * re-entrant, because Open holds it while printing the header.
 */
#include "App/GameCoreSupport/Configuration/LogFile.h"

#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "FileSystem/PathBuffer.h"
#include "Platform/Time.h"
#include "Platform/WideString.h"

#include <cstdio>
#include <cstring>

namespace
{
// Month names never come from the locale.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char kSeparator[] = "-------------------------------------------------------------------------------";
static_assert(sizeof kSeparator == 80, "79 dashes");
} // namespace

LogFile::LogFile(LogFileSet& set) : m_pSet(&set)
{
}

LogFile::~LogFile()
{
    if (m_File.IsOpen())
        m_File.Close();
}

void* LogFile::Query(const GameCore::InterfaceId& id)
{
    if (id == GameCore::kBaseInterfaceId || id == GameCore::kLogFileId)
    {
        m_uReferences.fetch_add(1);
        return this;
    }
    return nullptr;
}

void LogFile::Release()
{
    // The count never drops below 1. The last reference deletes the object only once Detach has
    // cut it off from its set; until then the object stays for reuse.
    uint32_t count = m_uReferences.load();
    while (count > 1 && !m_uReferences.compare_exchange_weak(count, count - 1))
    {
    }
    if (count > 1)
        return;
    // The inner block gives the lock back before the delete, since m_Lock is part of the object
    // being destroyed.
    bool owned;
    {
        Platform::ScopedCriticalSection guard(m_Lock);
        owned = m_pSet != nullptr;
    }
    if (!owned)
        delete this;
}

void LogFile::Detach()
{
    Platform::ScopedCriticalSection guard(m_Lock);
    m_pSet = nullptr;
}

bool LogFile::IsOpen() const
{
    Platform::ScopedCriticalSection guard(m_Lock);
    return m_File.IsOpen();
}

bool LogFile::HasFileName(const char16_t* name) const
{
    Platform::ScopedCriticalSection guard(m_Lock);
    return m_FileName[0] && name && Platform::wcsicmp(m_FileName, name) == 0;
}

void LogFile::Reserve(uint32_t characters)
{
    Platform::ScopedCriticalSection guard(m_Lock);
    m_Text.reserve(characters);
}

void LogFile::SetFileName(const char16_t* name)
{
    // A name of exactly kNameCapacity characters is refused too, as the terminator would not fit;
    // the old name then stays.
    if (!name || Platform::wcslen(name) >= kNameCapacity)
        return;
    Platform::ScopedCriticalSection guard(m_Lock);
    if (Platform::wcsicmp(name, m_FileName) != 0 && m_File.IsOpen())
        m_File.Close();
    Platform::wcscpy_s(m_FileName, kNameCapacity, name);
}

void LogFile::Close()
{
    Platform::ScopedCriticalSection guard(m_Lock);
    if (m_File.IsOpen())
        m_File.Close();
}

bool LogFile::Open(const char* header)
{
    if (!m_bEnabled.load(std::memory_order_relaxed))
        return false;
    Platform::ScopedCriticalSection guard(m_Lock);
    if (!m_pSet || !m_pSet->IsEnabled())
        return false;
    if (m_File.IsOpen())
        return true;
    FileSystem::PathBuffer path;
    if (!m_FileName[0] || !m_pSet->MakePath(m_FileName, path))
        return false;
    m_File = Platform::File{};
    // The first open in a run starts the file anew; a reopen after Close appends.
    m_File.m_uiOpenMode =
        m_bCreateOnOpen ? (Platform::FILE_MODE_WRITE | Platform::FILE_MODE_CREATE_ALWAYS) : Platform::FILE_MODE_WRITE;
    if (Platform::OpenFile(path.c_str(), m_File) != Platform::IO_OK)
        return false;
    // A reopened file keeps its content, so writing has to continue at its end and not at position
    // 0.
    if (!m_bCreateOnOpen)
        m_File.m_uiPosition = m_File.m_uiSize;
    m_bCreateOnOpen = false;
    m_Text.reserve(kDefaultReserve);
    if (header && *header)
        Printf("%s", header);
    return true;
}

void LogFile::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintfV(format, args);
    va_end(args);
}

void LogFile::PrintfV(const char* format, va_list args)
{
    if (!format || !m_bEnabled.load(std::memory_order_relaxed))
        return;
    Platform::ScopedCriticalSection guard(m_Lock);
    if (!m_pSet || !m_pSet->IsEnabled() || !m_File.IsOpen())
        return;
    if (m_Text.size() < kDefaultReserve)
        m_Text.resize(kDefaultReserve);

    // The prefix, the text and the closing newline go out in one write.
    size_t prefix = 0;
    // 12345 milliseconds give "[12.345] ".
    if (m_uFlags.load(std::memory_order_relaxed) & GameCore::kLogFileTimePrefix)
    {
        const uint32_t milliseconds = static_cast<uint32_t>(Platform::GetSystemTimeMs(true, true));
        const int n = std::snprintf(m_Text.data(), m_Text.size(), "[%.3f] ", milliseconds * 0.001);
        if (n > 0)
            prefix = static_cast<size_t>(n);
    }
    // Formatting uses up a va_list, so each attempt works on its own copy and args stays good for
    // the second one.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(m_Text.data() + prefix, m_Text.size() - prefix, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    // The 2 extra characters are for the newline and the terminator: a prefix of 9 and a text of
    // 10 need 21. A longer line grows the buffer and is formatted again.
    if (prefix + static_cast<size_t>(n) + 2 > m_Text.size())
    {
        m_Text.resize(prefix + static_cast<size_t>(n) + 2);
        va_copy(copy, args);
        n = std::vsnprintf(m_Text.data() + prefix, m_Text.size() - prefix, format, copy);
        va_end(copy);
        if (n < 0)
            return;
    }
    // Empty text writes nothing, not even the time prefix.
    if (n == 0)
        return;
    size_t length = prefix + static_cast<size_t>(n);
    // The newline overwrites the terminator, which is not needed because the length is passed on.
    if (m_Text[length - 1] != '\n')
        m_Text[length++] = '\n';
    WriteBytes(m_Text.data(), length);
}

// Callers hold m_Lock and have checked that the file is open.
void LogFile::WriteBytes(const char* bytes, size_t length)
{
    uint64_t written = 0;
    m_File.Write(m_File.m_uiPosition, length, bytes, &written);
}

void LogFile::WriteDate()
{
    Platform::DateTime now;
    Platform::GetDateTime(now, Platform::GetTime());
    const char* month = now.m_iMonth >= 1 && now.m_iMonth <= 12 ? kMonths[now.m_iMonth - 1] : "???";
    Printf("%s %02d, %04d :%02d:%02d:%02d", month, now.m_iDay, now.m_iYear, now.m_iHour, now.m_iMinute, now.m_iSecond);
}

void LogFile::WriteSeparator()
{
    Printf("%s", kSeparator);
}

// Adds no prefix and no newline, and a '%' in the text has no special meaning.
void LogFile::WriteRaw(const char* text)
{
    if (!text || !*text || !m_bEnabled.load(std::memory_order_relaxed))
        return;
    Platform::ScopedCriticalSection guard(m_Lock);
    if (!m_pSet || !m_pSet->IsEnabled() || !m_File.IsOpen())
        return;
    WriteBytes(text, std::strlen(text));
}
