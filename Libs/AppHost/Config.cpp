#include "AppHost/Config.h"

#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Allocator.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace AppHost
{
namespace
{
constexpr uint32_t kBlockSize = 4096;
constexpr uint32_t kBuffersPerBlock = 4;
constexpr uint32_t kVersionUpgradeFrom = 14;
constexpr uint32_t kVersionUpgradeTo = 15;
constexpr const char* kNoDescription = "No description";

// Numbers are written and read in the C numeric locale whatever the user's locale is.
locale_t CNumericLocale()
{
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

uint32_t TrimmedLength(const char* name)
{
    size_t n = std::strlen(name);
    while (n > 0 && IsBlank(name[n - 1]))
        --n;
    return static_cast<uint32_t>(n);
}

// atoi with defined results: leading white space, a sign, digits; clamped to int32.
int32_t ReadInt(const char* text)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool ReadDouble(const char* text, double& out)
{
    char* end = nullptr;
    const double value = strtod_l(text, &end, CNumericLocale());
    // "nan", "inf" or an overflow would reach scales and sizes: keep the value in force.
    if (end == text || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

void CopyString(char* buffer, const char* text)
{
    size_t n = 0;
    if (text)
    {
        while (n < Config::kMaxStringLength && text[n])
            ++n;
        std::memcpy(buffer, text, n);
    }
    buffer[n] = '\0';
}

void Append(std::vector<char>& out, const char* text, size_t length)
{
    out.insert(out.end(), text, text + length);
}

void Append(std::vector<char>& out, const char* text)
{
    Append(out, text, std::strlen(text));
}

void AppendFormat(std::vector<char>& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::vector<char>& out, const char* format, ...)
{
    // Numbers only: "%lf" of a double needs at most 317 characters.
    char text[400];
    va_list args;
    va_start(args, format);
    const locale_t old = uselocale(CNumericLocale());
    const int n = std::vsnprintf(text, sizeof(text), format, args);
    uselocale(old);
    va_end(args);
    if (n > 0)
        Append(out, text, static_cast<size_t>(n) < sizeof(text) ? static_cast<size_t>(n) : sizeof(text) - 1);
}

std::string NarrowPath(const char16_t* path)
{
    return path ? Platform::Utf16ToUtf8(path) : std::string();
}
} // namespace

Config::Config()
{
    m_entries.reserve(64);
}

Config::~Config() = default;

uint32_t Config::KeyId(const char* name)
{
    if (!name)
        return 0;
    return Platform::HashBytesFNV1a(name, TrimmedLength(name));
}

uint32_t Config::SectionId(const char* section)
{
    return section ? Platform::HashBytesFNV1a(section, std::strlen(section)) : 0;
}

char* Config::TakeStringBuffer()
{
    if (!m_freeBuffers)
    {
        std::unique_ptr<char[]> block(new char[kBlockSize]);
        char* base = block.get();
        for (uint32_t i = 0; i < kBuffersPerBlock; ++i)
        {
            char* buffer = base + i * kStringBufferSize;
            char* next = m_freeBuffers;
            std::memcpy(buffer, &next, sizeof(next));
            m_freeBuffers = buffer;
        }
        m_blocks.push_back(std::move(block));
    }
    char* buffer = m_freeBuffers;
    std::memcpy(&m_freeBuffers, buffer, sizeof(m_freeBuffers));
    buffer[0] = '\0';
    return buffer;
}

Config::Entry* Config::AddEntry(const char* section, const char* name, const char* description)
{
    if (!name)
        return nullptr;
    const uint32_t length = TrimmedLength(name);
    if (length == 0)
        return nullptr;
    const uint32_t id = Platform::HashBytesFNV1a(name, length);
    if (FindEntry(0, id))
        return nullptr;
    if (m_entries.size() == m_entries.capacity())
    {
        const size_t doubled = m_entries.capacity() * 2;
        m_entries.reserve(doubled > m_entries.size() + 1 ? doubled : m_entries.size() + 1);
    }
    Entry entry{};
    entry.id = id;
    entry.section = section ? section : "";
    entry.name = name;
    entry.nameLength = length;
    entry.description = description ? description : kNoDescription;
    m_entries.push_back(entry);
    return &m_entries.back();
}

Config::Entry* Config::AddInt(const char* section, const char* name, int32_t defaultValue, const char* description)
{
    Entry* entry = AddEntry(section, name, description);
    if (entry)
    {
        entry->type = kInt;
        entry->defaultValue.i = defaultValue;
        entry->currentValue.i = defaultValue;
    }
    return entry;
}

Config::Entry* Config::AddFloat(const char* section, const char* name, double defaultValue, const char* description)
{
    Entry* entry = AddEntry(section, name, description);
    if (entry)
    {
        entry->type = kFloat;
        entry->defaultValue.f = defaultValue;
        entry->currentValue.f = defaultValue;
    }
    return entry;
}

Config::Entry* Config::AddString(const char* section, const char* name, const char* defaultValue,
                                 const char* description)
{
    Entry* entry = AddEntry(section, name, description);
    if (entry)
    {
        entry->type = kString;
        entry->defaultValue.s = TakeStringBuffer();
        entry->currentValue.s = TakeStringBuffer();
        CopyString(entry->defaultValue.s, defaultValue);
        CopyString(entry->currentValue.s, defaultValue);
    }
    return entry;
}

Config::Entry* Config::FindEntry(uint32_t sectionId, uint32_t id)
{
    (void)sectionId;
    for (Entry& entry : m_entries)
    {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

const Config::Entry* Config::FindEntry(uint32_t sectionId, uint32_t id) const
{
    return const_cast<Config*>(this)->FindEntry(sectionId, id);
}

int32_t Config::GetInt(uint32_t sectionId, uint32_t id) const
{
    const Entry* entry = FindEntry(sectionId, id);
    return entry && entry->type == kInt ? entry->currentValue.i : 0;
}

int32_t Config::GetDefaultInt(uint32_t sectionId, uint32_t id) const
{
    const Entry* entry = FindEntry(sectionId, id);
    return entry && entry->type == kInt ? entry->defaultValue.i : 0;
}

double Config::GetFloat(uint32_t sectionId, uint32_t id) const
{
    const Entry* entry = FindEntry(sectionId, id);
    return entry && entry->type == kFloat ? entry->currentValue.f : 0.0;
}

const char* Config::GetString(uint32_t sectionId, uint32_t id) const
{
    const Entry* entry = FindEntry(sectionId, id);
    return entry && entry->type == kString ? entry->currentValue.s : nullptr;
}

void Config::SetInt(uint32_t sectionId, uint32_t id, int32_t value)
{
    Entry* entry = FindEntry(sectionId, id);
    if (entry && entry->type == kInt)
    {
        entry->currentValue.i = value;
        entry->overridden = false;
    }
}

void Config::SetDefaultInt(uint32_t sectionId, uint32_t id, int32_t value)
{
    Entry* entry = FindEntry(sectionId, id);
    if (entry && entry->type == kInt)
        entry->defaultValue.i = value;
}

void Config::SetFloat(uint32_t sectionId, uint32_t id, double value)
{
    Entry* entry = FindEntry(sectionId, id);
    if (entry && entry->type == kFloat)
    {
        entry->currentValue.f = value;
        entry->overridden = false;
    }
}

void Config::SetString(uint32_t sectionId, uint32_t id, const char* value)
{
    Entry* entry = FindEntry(sectionId, id);
    if (entry && entry->type == kString)
    {
        if (value != entry->currentValue.s)
            CopyString(entry->currentValue.s, value);
        entry->overridden = false;
    }
}

void Config::ResetToDefaults()
{
    for (Entry& entry : m_entries)
    {
        entry.overridden = false;
        switch (entry.type)
        {
        case kInt:
            entry.currentValue.i = entry.defaultValue.i;
            break;
        case kFloat:
            entry.currentValue.f = entry.defaultValue.f;
            break;
        case kString:
            CopyString(entry.currentValue.s, entry.defaultValue.s);
            break;
        }
    }
}

void Config::ParseLine(char* line, uint32_t& currentSection, bool& versionSeen, bool& versionAccepted, bool& upgrade,
                       bool& stop)
{
    // A comment is a line whose first non-blank character is ';'. A ';' further on belongs
    // to the value, so texts such as save names keep it.
    const char* start = line;
    while (IsWhite(*start))
        ++start;
    if (*start == ';' || *start == '\0')
        return;

    // The version line is the one Save writes: "Version" as the first word (after any
    // blanks), then a blank or the end of the line. "Version" elsewhere, in a value such as
    // a save name or in a longer key name, is ordinary text.
    if (std::strncmp(start, "Version", 7) == 0 && (start[7] == '\0' || IsBlank(start[7])))
    {
        if (versionSeen)
            return;
        versionSeen = true;
        const char* number = start + 7;
        while (IsWhite(*number))
            ++number;
        int32_t value = 0;
        if (*number >= '0' && *number <= '9')
            value = ReadInt(number);
        if (static_cast<uint32_t>(value) == this->version)
        {
            versionAccepted = true;
        }
        else if (value == static_cast<int32_t>(kVersionUpgradeFrom) && this->version == kVersionUpgradeTo)
        {
            versionAccepted = true;
            upgrade = true;
        }
        else
        {
            versionAccepted = false;
            stop = true;
        }
        return;
    }

    if (line[0] == '[')
    {
        const char* name = line + 1;
        while (IsWhite(*name))
            ++name;
        const char* close = std::strchr(name, ']');
        const char* end = close ? close : name + std::strlen(name);
        const char* last = end;
        while (last > name && IsWhite(last[-1]))
            --last;
        // Something must follow the name on the line: the ']' or white space.
        if (last > name && *last != '\0')
            currentSection = Platform::HashBytesFNV1a(name, static_cast<size_t>(last - name));
        return;
    }

    for (Entry& entry : m_entries)
    {
        if (std::strncmp(start, entry.name, entry.nameLength) != 0 || !IsBlank(start[entry.nameLength]))
            continue;
        if (SectionId(entry.section) != currentSection)
            continue;
        const char* value = start + entry.nameLength;
        while (IsBlank(*value))
            ++value;
        if (*value == '\0')
            return;
        switch (entry.type)
        {
        case kInt:
            entry.currentValue.i = ReadInt(value);
            break;
        case kFloat:
            ReadDouble(value, entry.currentValue.f);
            break;
        case kString:
        {
            size_t n = std::strlen(value);
            if (n > kMaxStringLength)
                n = kMaxStringLength;
            while (n > 0 && IsBlank(value[n - 1]))
                --n;
            std::memcpy(entry.currentValue.s, value, n);
            entry.currentValue.s[n] = '\0';
            break;
        }
        }
        return;
    }
}

void Config::ParseText(const char* text, size_t length, bool& versionAccepted, bool& upgrade)
{
    uint32_t currentSection = SectionId("InvalidSection");
    bool versionSeen = false;
    bool stop = false;
    char line[kMaxLineLength + 1];
    size_t position = 0;
    while (position < length && !stop)
    {
        size_t end = position;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        size_t n = end - position;
        if (n > kMaxLineLength)
            n = kMaxLineLength;
        std::memcpy(line, text + position, n);
        line[n] = '\0'; // a NUL inside the line simply ends it early
        ParseLine(line, currentSection, versionSeen, versionAccepted, upgrade, stop);
        position = end;
        while (position < length && (text[position] == '\r' || text[position] == '\n'))
            ++position;
    }
}

bool Config::Load(const char* path)
{
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    if (!path || Platform::ReadCompleteFile(path, buffer) != 0)
    {
        ResetToDefaults();
        m_lastLoad = LoadStatus::kMissing;
        NotifyChange();
        return false;
    }
    ResetToDefaults();
    bool versionAccepted = false;
    bool upgrade = false;
    if (buffer.Size() > 0)
        ParseText(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Size()), versionAccepted,
                  upgrade);
    if (!versionAccepted)
    {
        ResetToDefaults();
        m_lastLoad = LoadStatus::kRejected;
        NotifyChange();
        return false;
    }
    if (upgrade)
    {
        for (Entry& entry : m_entries)
        {
            if (entry.nameLength == 19 && std::strncmp(entry.name, "EnableBugCollection", 19) == 0)
            {
                if (entry.type == kInt)
                    entry.currentValue.i = entry.defaultValue.i;
                break;
            }
        }
    }
    m_lastLoad = upgrade ? LoadStatus::kUpgraded : LoadStatus::kLoaded;
    NotifyChange();
    return true;
}

bool Config::Load(const char16_t* path)
{
    if (!path)
        return Load(static_cast<const char*>(nullptr));
    return Load(NarrowPath(path).c_str());
}

bool Config::LoadKeepingBackup(const char* path)
{
    if (Load(path))
        return true;
    if (m_lastLoad != LoadStatus::kRejected || !path)
        return false;
    const std::string backup = std::string(path) + ".bak";
    Platform::DeleteFile(backup.c_str());
    const bool moved = Platform::MoveFile(path, backup.c_str()) == 0;
    std::fprintf(stderr, "Options file %s did not load (empty, no version or a foreign version); %s\n", path,
                 moved ? ("kept as " + backup).c_str() : "could not keep a copy");
    Platform::LogLinePrintf(u"Startup.log", " Options file %s did not load; %s\r\n", path,
                            moved ? ("kept as " + backup).c_str() : "could not keep a copy");
    return false;
}

void Config::Format(std::vector<char>& out) const
{
    out.clear();
    Append(out, ";Altering this number will cause the app to overwrite this file with defaults\r\n");
    AppendFormat(out, "Version %u\r\n\r\n", version);
    uint32_t currentSection = SectionId("InvalidSection");
    for (const Entry& entry : m_entries)
    {
        const uint32_t section = SectionId(entry.section);
        if (section != currentSection)
        {
            Append(out, "[");
            Append(out, entry.section);
            Append(out, "]\r\n");
            currentSection = section;
        }
        Append(out, ";");
        Append(out, entry.description);
        Append(out, "\r\n");
        Append(out, entry.name, entry.nameLength);
        switch (entry.type)
        {
        case kInt:
            AppendFormat(out, " %d\r\n\r\n", entry.overridden ? entry.fileValue : entry.currentValue.i);
            break;
        case kFloat:
            AppendFormat(out, " %lf\r\n\r\n", entry.currentValue.f);
            break;
        case kString:
            Append(out, " ");
            Append(out, entry.currentValue.s);
            Append(out, "\r\n\r\n");
            break;
        }
    }
}

bool Config::Save(const char* path)
{
    if (!path)
        return false;
    std::vector<char> text;
    Format(text);
    Platform::MemoryBuffer buffer(text.data(), text.size());
    buffer.SetSize(text.size());
    const bool ok = Platform::WriteCompleteFile(path, buffer) == 0;
    NotifyChange();
    return ok;
}

bool Config::Save(const char16_t* path)
{
    if (!path)
        return false;
    return Save(NarrowPath(path).c_str());
}

void Config::ApplyCommandLine(int32_t argumentCount, const char* const* arguments)
{
    if (!arguments)
        return;
    for (int32_t i = 0; i < argumentCount; ++i)
    {
        const char* argument = arguments[i];
        if (!argument || argument[0] != '-')
            continue;
        Entry* entry = FindEntry(0, KeyId(argument + 1));
        if (!entry)
            continue;
        if (i + 1 >= argumentCount)
            return;
        const char* value = arguments[++i];
        if (entry->type != kInt || !value)
            continue;
        if (!entry->overridden)
        {
            entry->fileValue = entry->currentValue.i;
            entry->overridden = true;
        }
        entry->currentValue.i = ReadInt(value);
    }
}

void Config::SetChangeListener(ChangeListener listener, void* userData)
{
    m_listener = listener;
    m_listenerData = userData;
}

void Config::NotifyChange()
{
    if (m_listener)
        m_listener(*this, m_listenerData);
}
} // namespace AppHost
