#pragma once
// The process-wide bug collector. For now it only keeps what it was made with; the report
// path (folders, header, attachments, the helper program) comes with the bug-collection work.
#include "AppHost/AppHost.h"

#include <string>

namespace AppHost
{
class BugCollector
{
public:
    BugCollector(uint64_t sessionHash, const char16_t* dumpFolder, const char* applicationName,
                 const FileVersion& version);

    uint64_t GetSessionHash() const { return m_sessionHash; }
    const std::u16string& GetRoot() const { return m_root; }
    const std::string& GetApplicationName() const { return m_applicationName; }
    const FileVersion& GetVersion() const { return m_version; }

private:
    uint64_t m_sessionHash;
    std::u16string m_root;
    std::string m_applicationName;
    FileVersion m_version;
};

// Replaces (and releases) any earlier collector; null removes it.
void SetBugCollector(BugCollector* collector);
BugCollector* GetBugCollector();
} // namespace AppHost
