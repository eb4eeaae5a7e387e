/*
 * Creates, hands out and destroys one provider and one manager, and records most calls on them as
 * trace lines. g_lock guards both pointers and the consumer, listener and definition stores, while
 * the reload and package counters are atomics that need no lock. RegisterListener stores a
 * function with its user data, and IssueAllLoads later calls the stored functions in turn. The
 * by-consumer loads, the waits and the dirty marks only trace.
 */
#include "Graphics/ArtDefManager.h"
#include "Graphics/ArtDefProvider.h"
#include "Graphics/ArtDefTree.h"

#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <atomic>
#include <fstream>
#include <map>
#include <memory>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Not recursive: code that holds it must not call another function here that takes it, such as Get
// or RegisterConsumer.
std::mutex g_lock;
ArtDefProvider* g_provider = nullptr;
ArtDefManager* g_manager = nullptr;
// Built on first use, not at load.
std::vector<std::string>& Consumers()
{
    static std::vector<std::string> consumers;
    return consumers;
}

struct ConsumerListener
{
    uint32_t consumer;
    ArtDefManager::ChangeListener listener;
    void* userData;
};
// Callers hold g_lock for as long as they use the returned reference; IssueAllLoads copies the
// list so that it can let go of the lock.
std::vector<ConsumerListener>& Listeners()
{
    static std::vector<ConsumerListener> listeners;
    return listeners;
}

void TraceProvider(const std::string& what)
{
    Platform::StandInTrace::Record("ArtDefProvider", what.c_str());
}

void TraceManager(const std::string& what)
{
    Platform::StandInTrace::Record("ArtDefManager", what.c_str());
}
} // namespace

// The lock covers only the read of the pointer. The result must not be used once Shutdown may have
// run, since that deletes the object.
ArtDefProvider* ArtDefProvider::Get()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_provider;
}

// A repeated call keeps the existing provider and still returns true; the root goes into the trace
// and nowhere else.
bool ArtDefProvider::Setup(const char* applicationRoot)
{
    TraceProvider(std::string("Setup ") + (applicationRoot ? applicationRoot : ""));
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_provider)
        g_provider = new ArtDefProvider();
    return true;
}

void ArtDefProvider::Shutdown()
{
    TraceProvider("Shutdown");
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_provider;
    g_provider = nullptr;
}

// The kind is traced as a number, so a kPackages guard writes "begin 1" here and "end 1" when it
// leaves its scope.
ArtDefProvider::LoadingGuard::LoadingGuard(Kind kind) : m_kind(kind)
{
    TraceProvider("LoadingGuard begin " + std::to_string(int(kind)));
}

ArtDefProvider::LoadingGuard::~LoadingGuard()
{
    TraceProvider("LoadingGuard end " + std::to_string(int(m_kind)));
}

void ArtDefProvider::RefreshEntries(const char* const*, uint32_t count)
{
    TraceProvider("RefreshEntries " + std::to_string(count));
}

bool ArtDefProvider::LoadArtContent(const void*, uint32_t count, char* errorText, uint32_t errorCapacity)
{
    TraceProvider("LoadArtContent " + std::to_string(count));
    // The capacity is tested as well because with room for no characters even the terminator would
    // land outside the buffer.
    if (errorText && errorCapacity)
        errorText[0] = 0;
    return true;
}

uint32_t ArtDefProvider::ReadDependencyFiles(const char* const*, uint32_t count)
{
    TraceProvider("ReadDependencyFiles " + std::to_string(count));
    return 0;
}

ArtDefManager* ArtDefManager::Get()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_manager;
}

bool ArtDefManager::Setup(ArtDefProvider*)
{
    TraceManager("Setup");
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_manager)
        g_manager = new ArtDefManager();
    return true;
}

// Clearing the consumers makes ids start at 1 again, so an id from before a shutdown must not be
// used after it. The definitions and the reload count are kept.
void ArtDefManager::Shutdown()
{
    TraceManager("Shutdown");
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_manager;
    g_manager = nullptr;
    Consumers().clear();
    Listeners().clear();
}

// The id is the list's size after the append: the first consumer gets 1, which leaves 0 to mean a
// null or empty name. A name registered twice gets two ids.
uint32_t ArtDefManager::RegisterConsumer(const char* name)
{
    if (!name || !*name)
        return 0;
    TraceManager(std::string("RegisterConsumer ") + name);
    std::lock_guard<std::mutex> guard(g_lock);
    Consumers().emplace_back(name);
    return uint32_t(Consumers().size());
}

void ArtDefManager::RegisterListener(uint32_t consumer, ChangeListener listener, void* userData)
{
    TraceManager("RegisterListener " + std::to_string(consumer));
    if (!listener)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    Listeners().push_back({consumer, listener, userData});
}

// Matches on userData alone, so one call removes an owner's listeners for whatever consumers they
// were added. Passing null removes those registered with null.
void ArtDefManager::UnregisterListeners(void* userData)
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<ConsumerListener>& listeners = Listeners();
    std::erase_if(listeners, [userData](const ConsumerListener& entry) { return entry.userData == userData; });
}

// Creates the definition on first request. It is held through a unique_ptr, so its address stays
// the same as the map grows and the reference can be kept. The lock covers the lookup, not later
// reads or writes of the tree.
ArtDefTree::Definition& ArtDefManager::GetDefinition(const char* consumer)
{
    static std::map<std::string, std::unique_ptr<ArtDefTree::Definition>> definitions;
    std::lock_guard<std::mutex> guard(g_lock);
    std::unique_ptr<ArtDefTree::Definition>& definition = definitions[consumer ? consumer : ""];
    if (!definition)
        definition = std::make_unique<ArtDefTree::Definition>();
    return *definition;
}

void ArtDefManager::RegisterTextureConsumer(const char* name)
{
    TraceManager(std::string("RegisterTextureConsumer ") + (name ? name : ""));
}

uint32_t ArtDefManager::GetConsumerCount() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return uint32_t(Consumers().size());
}

// The index counts from 0 while ids count from 1, so the consumer with id 3 is at index 2. The
// pointer refers to the stored string and may go stale at the next RegisterConsumer or Shutdown.
const char* ArtDefManager::GetConsumerName(uint32_t index) const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return index < Consumers().size() ? Consumers()[index].c_str() : nullptr;
}

void ArtDefManager::SetInGame(bool inGame) { TraceManager(inGame ? "SetInGame 1" : "SetInGame 0"); }
// Calls the listeners in registration order, whichever consumer they were registered for. A
// listener that a callback adds is not in the copy and is first called by the next IssueAllLoads.
void ArtDefManager::IssueAllLoads()
{
    TraceManager("IssueAllLoads");
    std::vector<ConsumerListener> listeners;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        listeners = Listeners();
    }
    // Outside the lock: a consumer's load may register or read further.
    for (const ConsumerListener& entry : listeners)
        entry.listener(entry.userData);
}
// From here down to FinishLoads the calls leave a trace line and return at once: no listener runs,
// and ids and names are not checked against the registered consumers.
void ArtDefManager::IssueLoadByConsumer(uint32_t consumer) { TraceManager("IssueLoadByConsumer " + std::to_string(consumer)); }
void ArtDefManager::IssueLoadByConsumer(const char* name) { TraceManager(std::string("IssueLoadByConsumer ") + (name ? name : "")); }
void ArtDefManager::WaitForLoads() { TraceManager("WaitForLoads"); }
void ArtDefManager::PostLoad() { TraceManager("PostLoad"); }
void ArtDefManager::MarkConsumersDirtyForArtDef(uint32_t id) { TraceManager("MarkConsumersDirtyForArtDef " + std::to_string(id)); }
void ArtDefManager::MarkLibrariesDirtyForBLP(uint32_t id) { TraceManager("MarkLibrariesDirtyForBLP " + std::to_string(id)); }
void ArtDefManager::MarkForReload() { TraceManager("MarkForReload"); }
void ArtDefManager::ReissueLoads() { TraceManager("ReissueLoads"); }
void ArtDefManager::FinishLoads() { TraceManager("FinishLoads"); }

namespace
{
// Atomic because ReloadDefinitions and GetReloadCount touch it without g_lock.
std::atomic<uint32_t> g_reloads{0};
std::atomic<uint32_t> g_nextPackage{1};
} // namespace

void ArtDefManager::ReloadDefinitions()
{
    ++g_reloads;
    TraceManager("ReloadDefinitions");
}

uint32_t ArtDefManager::GetReloadCount() const
{
    return g_reloads;
}

// Null and empty paths are dropped silently, so GetFileCount can be lower than the number of
// calls. Duplicates are kept.
void ArtDefDependencies::AddFile(const char16_t* path)
{
    if (path && *path)
        m_files.emplace_back(path);
}

// A file that cannot be opened gets no id, so a position in the result does not tell which file it
// came from. With three files, the second missing and the counter at 5, the result is 5 and 6 and
// the trace ends in "3 -> 2".
std::vector<uint32_t> ArtDefProvider::ResolveDependencies(const ArtDefDependencies& dependencies)
{
    std::vector<uint32_t> packages;
    for (uint32_t i = 0; i < dependencies.GetFileCount(); ++i)
    {
        const std::string path = Platform::Utf16ToUtf8(dependencies.GetFile(i));
        if (std::ifstream(path, std::ios::binary).good())
            packages.push_back(g_nextPackage++);
    }
    TraceProvider("ResolveDependencies " + std::to_string(dependencies.GetFileCount()) + " -> " +
                  std::to_string(packages.size()));
    return packages;
}

bool ArtDefProvider::AcceptPackage(uint32_t package)
{
    TraceProvider("AcceptPackage " + std::to_string(package));
    return true;
}
