#pragma once
// An auto-archive: an ordered list of auto-variables under a 64-bit id, a type name and a
// priority, with the set of variables changed since the last commit. The wire forms it writes
// and reads:
//   identity: uint64 id, uint8 priority, uint32 type-name length and its bytes;
//   full:     identity, then every variable's value in list order;
//   delta:    uint32 count, then per variable uint32 index and its value.
// Every reader checks each length against the bytes left; a short or malformed block is
// refused whole and the archive stays as it was.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "AutoVariable/FAutoVariable.h"

struct FAutoArchiveIdentity
{
    uint64_t m_uiID = 0;
    uint8_t m_uiPriority = 0;
    std::string m_typeName;

    std::string GetDisplayName() const;
};

// Told before and after a full read replaces the archive's values.
class FAutoArchiveListener
{
public:
    virtual ~FAutoArchiveListener() = default;
    virtual void OnBeforeFullRead(FAutoArchive& /*archive*/) {}
    virtual void OnAfterFullRead(FAutoArchive& /*archive*/) {}
};

class FAutoArchive
{
public:
    // Longest type name a reader accepts.
    static constexpr uint32_t kMaxTypeNameBytes = 1024;

    explicit FAutoArchive(const char* typeName, uint64_t id = 0, uint8_t priority = 0);
    virtual ~FAutoArchive();
    FAutoArchive(const FAutoArchive&) = delete;
    FAutoArchive& operator=(const FAutoArchive&) = delete;

    uint64_t GetID() const { return m_uiID; }
    void SetID(uint64_t id) { m_uiID = id; }
    const std::string& GetTypeName() const { return m_typeName; }
    uint8_t GetPriority() const { return m_uiPriority; }
    void SetPriority(uint8_t priority) { m_uiPriority = priority; }
    // Set by the archive's owner while the game-sync layer may hold it.
    bool IsSynced() const { return m_bSynced; }
    void SetSynced(bool synced) { m_bSynced = synced; }
    void SetListener(FAutoArchiveListener* listener) { m_pListener = listener; }

    // Appends the variable (not owned; it lives as long as the archive is used); its index
    // is its position.
    void AddVariable(FAutoVariable& variable);
    size_t GetVariableCount() const { return m_variables.size(); }
    FAutoVariable* GetVariable(size_t index) const { return index < m_variables.size() ? m_variables[index] : nullptr; }
    void MarkChanged(uint32_t index);
    bool IsChanged(uint32_t index) const { return m_changed.count(index) != 0; }

    // The type name, one blank, then the id as "%i-%i-%i" over int16, int16 and int32.
    std::string GetDisplayName() const;
    static std::string FormatID(uint64_t id);

    // FNV-1a over the variables' 32-bit hashes in list order. The archive keeps each hash
    // as of the variable's last change (a set value, a read), so a check of thousands of
    // archives hashes one packed array each instead of calling every variable.
    uint32_t ComputeDataHash() const;
    // Ascending positions of the changed variables.
    std::vector<uint32_t> GetChangedVariableIndices() const;
    // The same into a list whose storage is reused.
    void GetChangedVariableIndices(std::vector<uint32_t>& indices) const;
    void CommitChanges();

    bool WriteFull(Serialization::OutputStream& stream) const;
    static bool ReadIdentity(Serialization::InputStream& stream, FAutoArchiveIdentity& identity);
    // Reads a full form of at most length bytes; false (nothing changed) when it is short.
    bool ReadFull(Serialization::InputStream& stream, uint64_t length);
    // The changed variables and those at the requested indices (indices past the list are
    // ignored); the call-stack list is emptied, as nothing records call stacks yet.
    bool WriteDelta(Serialization::OutputStream& stream, FAutoCallStackList& callStacks,
                    const std::vector<uint32_t>& requested) const;
    // The variables whose delta value differs from their own, in data order; false when the
    // delta is short or names an index past the list.
    bool FindDesyncedVariables(Serialization::InputStream& stream, std::vector<FAutoVariable*>& desynced);
    // Commits pending changes, then reads the values of the listed variables (skipping the
    // others) and marks them changed; false, with nothing read, on a malformed delta.
    bool ApplyDelta(Serialization::InputStream& stream, const std::vector<FAutoVariable*>& desynced);

private:
    bool WalkDelta(Serialization::InputStream& stream, std::vector<FAutoVariable*>* desynced,
                   const std::vector<FAutoVariable*>* apply);

    uint64_t m_uiID;
    std::string m_typeName;
    uint8_t m_uiPriority;
    bool m_bSynced = false;
    FAutoArchiveListener* m_pListener = nullptr;
    std::vector<FAutoVariable*> m_variables;
    std::vector<uint32_t> m_hashes; // per variable, kept current by MarkChanged and the reads
    std::set<uint32_t> m_changed;
};
