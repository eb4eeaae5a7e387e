#include "AppHost/BugCollector.h"

#include <memory>

namespace AppHost
{
namespace
{
std::unique_ptr<BugCollector>& Holder()
{
    static std::unique_ptr<BugCollector> collector;
    return collector;
}
} // namespace

BugCollector::BugCollector(uint64_t sessionHash, const char16_t* dumpFolder, const char* applicationName,
                           const FileVersion& version)
    : m_sessionHash(sessionHash), m_root(dumpFolder ? dumpFolder : u""),
      m_applicationName(applicationName ? applicationName : ""), m_version(version)
{
}

void SetBugCollector(BugCollector* collector)
{
    Holder().reset(collector);
}

BugCollector* GetBugCollector()
{
    return Holder().get();
}
} // namespace AppHost
