/*
 * Keeps a list of auto-variables next to a packed array of their hashes and a set of changed
 * positions, and moves their values to and from streams. A setter reaches MarkChanged, which
 * records the position and refreshes the cached hash that ComputeDataHash later reads. To repair a
 * difference, one side calls WriteDelta; the other passes those bytes to FindDesyncedVariables and
 * then, from the same start, to ApplyDelta with the list it got. ReadFull and ApplyDelta go over
 * their input once without storing values, then rewind and read it in, so the stream must support
 * SetPosition.
 */
#include "AutoVariable/FAutoArchive.h"

#include "AutoVariable/AutoVariableWire.h"
#include "Platform/TextHash.h"

#include <cstdio>

using namespace AutoVariableWire;

std::string FAutoArchiveIdentity::GetDisplayName() const
{
    return m_typeName + " " + FAutoArchive::FormatID(m_uiID);
}

FAutoArchive::FAutoArchive(const char* typeName, uint64_t id, uint8_t priority)
    : m_uiID(id), m_typeName(typeName ? typeName : ""), m_uiPriority(priority)
{
}

FAutoArchive::~FAutoArchive() = default;

void FAutoArchive::AddVariable(FAutoVariable& variable)
{
    // The variable holds a single archive pointer and index, so adding it to a second archive
    // redirects its change marks there. The index is taken before the push, and both vectors grow
    // together, because position i must mean the same variable in each.
    variable.m_pArchive = this;
    variable.m_uiIndex = static_cast<uint32_t>(m_variables.size());
    m_variables.push_back(&variable);
    m_hashes.push_back(variable.GetHash());
}

void FAutoArchive::MarkChanged(uint32_t index)
{
    if (index >= m_variables.size())
        return;
    // The hash is fetched here, so the variable must already hold its new value when it calls.
    // Repeated changes to one variable leave a single entry in the set.
    m_changed.insert(index);
    m_hashes[index] = m_variables[index]->GetHash();
}

std::string FAutoArchive::FormatID(uint64_t id)
{
    // The longest result is 25 characters (6, 6 and 11 for the numbers, plus two dashes), so 40
    // bytes suffice. For example, 0x0000000700030002 gives "2-3-7": low 16 bits, next 16, high 32,
    // each signed.
    char text[40];
    std::snprintf(text, sizeof text, "%i-%i-%i", static_cast<int16_t>(id), static_cast<int16_t>(id >> 16),
                  static_cast<int32_t>(id >> 32));
    return text;
}

std::string FAutoArchive::GetDisplayName() const
{
    return m_typeName + " " + FormatID(m_uiID);
}

uint32_t FAutoArchive::ComputeDataHash() const
{
    return Platform::HashBytesFNV1a(m_hashes.data(), m_hashes.size() * sizeof(uint32_t));
}

std::vector<uint32_t> FAutoArchive::GetChangedVariableIndices() const
{
    return std::vector<uint32_t>(m_changed.begin(), m_changed.end());
}

void FAutoArchive::GetChangedVariableIndices(std::vector<uint32_t>& indices) const
{
    indices.assign(m_changed.begin(), m_changed.end());
}

void FAutoArchive::CommitChanges()
{
    // MarkChanged admits only positions inside the list, so the lookup needs no further check.
    for (const uint32_t index : m_changed)
        m_variables[index]->Commit();
    m_changed.clear();
}

bool FAutoArchive::WriteFull(Serialization::OutputStream& stream) const
{
    if (!WriteU64(stream, m_uiID) || !WriteU8(stream, m_uiPriority) ||
        !stream.WriteU32(static_cast<uint32_t>(m_typeName.size())) ||
        !stream.WriteBytes(m_typeName.data(), m_typeName.size()))
        return false;
    for (const FAutoVariable* variable : m_variables)
        if (!variable->WriteValue(stream))
            return false;
    return true;
}

bool FAutoArchive::ReadIdentity(Serialization::InputStream& stream, FAutoArchiveIdentity& identity)
{
    uint32_t length = 0;
    if (!Read(stream, identity.m_uiID) || !Read(stream, identity.m_uiPriority) || !Read(stream, length))
        return false;
    // Both limits are tested before the resize, so a false length cannot cause a large allocation.
    // On failure the identity may be partly filled.
    if (length > kMaxTypeNameBytes || !HasBytes(stream, length))
        return false;
    identity.m_typeName.resize(length);
    return stream.ReadExact(identity.m_typeName.data(), length);
}

bool FAutoArchive::ReadFull(Serialization::InputStream& stream, uint64_t length)
{
    // A first pass only skips, so that a short block changes nothing.
    const uint64_t start = stream.GetPosition();
    FAutoArchiveIdentity identity;
    if (!ReadIdentity(stream, identity))
        return false;
    for (const FAutoVariable* variable : m_variables)
        if (!variable->SkipValue(stream))
            return false;
    // The length is an upper bound: a block that takes fewer bytes passes. The listener is called
    // only after this check, so a refused block sends no notification.
    if (stream.GetPosition() - start > length)
        return false;
    if (m_pListener)
        m_pListener->OnBeforeFullRead(*this);
    stream.SetPosition(start);
    ReadIdentity(stream, identity);
    // Of the identity, only the priority is taken over.
    m_uiPriority = identity.m_uiPriority;
    for (size_t i = 0; i < m_variables.size(); ++i)
    {
        // The results can be ignored because the first pass has already consumed the same bytes.
        // The hash is stored directly instead of through MarkChanged, so a full read adds no
        // change marks.
        m_variables[i]->ReadValue(stream);
        m_hashes[i] = m_variables[i]->GetHash();
    }
    if (m_pListener)
        m_pListener->OnAfterFullRead(*this);
    return true;
}

bool FAutoArchive::WriteDelta(Serialization::OutputStream& stream, FAutoCallStackList& callStacks,
                              const std::vector<uint32_t>& requested) const
{
    callStacks.clear();
    // The set merges duplicates and sorts. With three variables, position 2 changed and {0, 2, 7}
    // requested, positions 0 and 2 are written.
    std::set<uint32_t> chosen = m_changed;
    for (const uint32_t index : requested)
        if (index < m_variables.size())
            chosen.insert(index);
    if (!stream.WriteU32(static_cast<uint32_t>(chosen.size())))
        return false;
    for (const uint32_t index : chosen)
        if (!stream.WriteU32(index) || !m_variables[index]->WriteValue(stream))
            return false;
    return true;
}

// Runs in one of two modes: with desynced set it compares and stores no value; otherwise apply
// must be non-null, as it is dereferenced for each pair.
bool FAutoArchive::WalkDelta(Serialization::InputStream& stream, std::vector<FAutoVariable*>* desynced,
                             const std::vector<FAutoVariable*>* apply)
{
    uint32_t count = 0;
    if (!Read(stream, count))
        return false;
    // Each pair holds at least its index: a count the bytes cannot hold is refused at once.
    if (!HasBytes(stream, uint64_t(count) * sizeof(uint32_t)))
        return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint32_t index = 0;
        if (!Read(stream, index) || index >= m_variables.size())
            return false;
        FAutoVariable* variable = m_variables[index];
        if (desynced)
        {
            bool differs = false;
            if (!variable->ReadRemote(stream, differs))
                return false;
            if (differs)
                desynced->push_back(variable);
            continue;
        }
        bool wanted = false;
        for (const FAutoVariable* listed : *apply)
            wanted = wanted || listed == variable;
        // An unlisted value must still be skipped, or the next index would be read from the middle
        // of it.
        if (!(wanted ? variable->ReadValue(stream) : variable->SkipValue(stream)))
            return false;
        // Must follow ReadValue, as it caches the hash of the value just read. The mark is set
        // even if the value did not differ.
        if (wanted)
            MarkChanged(index);
    }
    return true;
}

bool FAutoArchive::FindDesyncedVariables(Serialization::InputStream& stream, std::vector<FAutoVariable*>& desynced)
{
    desynced.clear();
    if (WalkDelta(stream, &desynced, nullptr))
        return true;
    // Drops the variables found before the malformed pair, so that a caller does not repair from
    // half a delta.
    desynced.clear();
    return false;
}

bool FAutoArchive::ApplyDelta(Serialization::InputStream& stream, const std::vector<FAutoVariable*>& desynced)
{
    // Checked whole before anything is read in.
    const uint64_t start = stream.GetPosition();
    {
        uint32_t count = 0;
        if (!Read(stream, count) || !HasBytes(stream, uint64_t(count) * sizeof(uint32_t)))
            return false;
        for (uint32_t n = 0; n < count; ++n)
        {
            uint32_t index = 0;
            if (!Read(stream, index) || index >= m_variables.size() || !m_variables[index]->SkipValue(stream))
                return false;
        }
    }
    stream.SetPosition(start);
    // Committing after the check keeps pending changes pending when a delta is refused. Committing
    // before the walk leaves only the variables applied here marked as changed.
    CommitChanges();
    return WalkDelta(stream, nullptr, &desynced);
}
