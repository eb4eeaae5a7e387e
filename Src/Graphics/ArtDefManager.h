#pragma once
// Stand-in for the art-definition manager, replaced by the art definitions and asset
// objects: set-up, consumers, listeners, loads, waits, post-load, hot-load marks and
// shut-down all succeed and do nothing but trace.
#include <cstdint>

class ArtDefProvider;

namespace ArtDefTree
{
struct Definition;
}

class ArtDefManager
{
public:
    using ChangeListener = void (*)(void* userData);

    // The process-wide manager (null before Setup and after Shutdown).
    static ArtDefManager* Get();
    static bool Setup(ArtDefProvider* provider);
    static void Shutdown();

    // Returns the consumer's id (1, 2, ... in registration order; 0 for an empty name).
    uint32_t RegisterConsumer(const char* name);
    // The listener is called each time the consumer's loads are issued (IssueAllLoads).
    void RegisterListener(uint32_t consumer, ChangeListener listener, void* userData);
    // Drops every listener registered with this user data.
    void UnregisterListeners(void* userData);
    // The in-memory art definition of a consumer, made empty on first use; tests and the game
    // view fill it, the consumers' listeners read it. Lives until the program ends.
    static ArtDefTree::Definition& GetDefinition(const char* consumer);
    void RegisterTextureConsumer(const char* name);
    uint32_t GetConsumerCount() const;
    const char* GetConsumerName(uint32_t index) const;

    // In game, the game's consumers load; leaving clears their pending state.
    void SetInGame(bool inGame);
    void IssueAllLoads();
    void IssueLoadByConsumer(uint32_t consumer);
    void IssueLoadByConsumer(const char* name);
    void WaitForLoads();
    void PostLoad();
    void MarkConsumersDirtyForArtDef(uint32_t artDefId);
    void MarkLibrariesDirtyForBLP(uint32_t packageId);
    void MarkForReload();
    void ReissueLoads();
    // Waits for the "Load Game Art" loads and clears the pending flag.
    void FinishLoads();
    // Reloads every art definition (the stand-in counts the reloads).
    void ReloadDefinitions();
    uint32_t GetReloadCount() const;
};
