#pragma once
// An auto-variable: one value of a shared-state archive that the game-sync layer hashes,
// compares and repairs. Only what the game-sync manager and its tests use is here.
#include <cstdint>
#include <string>
#include <vector>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

class FAutoArchive;

// Where a value was changed, as two texts (kept raw; nothing here writes any yet).
struct FAutoCallStack
{
    std::string m_first;
    std::string m_second;
};
using FAutoCallStackList = std::vector<FAutoCallStack>;

class FAutoVariable
{
public:
    using ChangeDelegate = void (*)(void* user, FAutoVariable& variable);

    explicit FAutoVariable(const char* name);
    virtual ~FAutoVariable();
    FAutoVariable(const FAutoVariable&) = delete;
    FAutoVariable& operator=(const FAutoVariable&) = delete;

    const std::string& GetName() const { return m_name; }
    FAutoArchive* GetArchive() const { return m_pArchive; }
    uint32_t GetIndex() const { return m_uiIndex; }

    virtual uint32_t GetHash() const = 0;
    virtual bool WriteValue(Serialization::OutputStream& stream) const = 0;
    // Each reader returns false, leaving the variable as it was, when the bytes run short.
    virtual bool ReadValue(Serialization::InputStream& stream) = 0;
    virtual bool SkipValue(Serialization::InputStream& stream) const = 0;
    // Reads a value and keeps it as the remote one for DescribeDifference.
    virtual bool ReadRemote(Serialization::InputStream& stream, bool& differs) = 0;
    // One line naming the variable and both values; the call stacks are appended.
    virtual std::string DescribeDifference(const FAutoCallStackList& callStacks) const = 0;
    // The changed value becomes the committed one.
    virtual void Commit() = 0;

    bool ForcesFullSnapshot() const { return m_bForceFullSnapshot; }
    void SetForcesFullSnapshot(bool force) { m_bForceFullSnapshot = force; }
    void SetChangeDelegate(ChangeDelegate delegate, void* user);
    void NotifyChanged();

protected:
    // Tells the archive that the value changed since the last commit.
    void MarkChanged();
    static std::string AppendCallStacks(std::string text, const FAutoCallStackList& callStacks);

private:
    friend class FAutoArchive;
    std::string m_name;
    FAutoArchive* m_pArchive = nullptr;
    uint32_t m_uiIndex = 0;
    bool m_bForceFullSnapshot = false;
    ChangeDelegate m_pfnChanged = nullptr;
    void* m_pChangedUser = nullptr;
};

// A 32-bit integer; its hash is its own bit pattern, which loses nothing.
class FAutoVariableInt32 final : public FAutoVariable
{
public:
    FAutoVariableInt32(const char* name, int32_t value = 0);

    int32_t Get() const { return m_iValue; }
    int32_t GetCommitted() const { return m_iCommitted; }
    // A different value marks the variable changed in its archive.
    void Set(int32_t value);

    uint32_t GetHash() const override { return static_cast<uint32_t>(m_iValue); }
    bool WriteValue(Serialization::OutputStream& stream) const override;
    bool ReadValue(Serialization::InputStream& stream) override;
    bool SkipValue(Serialization::InputStream& stream) const override;
    bool ReadRemote(Serialization::InputStream& stream, bool& differs) override;
    std::string DescribeDifference(const FAutoCallStackList& callStacks) const override;
    void Commit() override { m_iCommitted = m_iValue; }

private:
    int32_t m_iValue;
    int32_t m_iCommitted;
    int32_t m_iRemote = 0;
};
