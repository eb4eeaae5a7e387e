/*
 * Turns problems found in a consumer's art into a bounded number of log lines. The static
 * functions are callbacks: the merge, the reference binding and the typed reads call them with a
 * user pointer, which is cast back to the log that gathers the lines. Each log counts every
 * problem but prints only the first few, and its destructor writes how many were held back, so the
 * lifetime of a log object decides when that last line appears. UnreadRoots works in two steps
 * instead, collecting during the merge and reporting once the merged set is complete.
 */
#include "Graphics/ArtDefs/ArtDefLoadLogs.h"

#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/ArtDefManagerRecords.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <iterator>

namespace ArtDefLoadLogs
{
namespace
{
// The document reader's depth limit stops files well before this.
constexpr uint32_t kMaxNesting = 512;

// The texts stand in the order of the ValueType enumerators, so a change to that enum must be
// matched here. A value past the end of the table gets the general text instead of an index out of
// bounds.
const char* TypeText(AssetObjects::ValueType type)
{
    static constexpr const char* kTexts[] = {"float",         "integer",       "boolean",       "colour",
                                             "text",          "object",        "2D coordinate", "3D coordinate",
                                             "package entry", "art reference", "collection"};
    const auto index = size_t(type);
    return index < std::size(kTexts) ? kTexts[index] : "value of an unknown type";
}

// A value of another type than the one wanted: by the art it merges into, or by a reader.
std::string MistypedText(const AssetObjects::Value& value, const char* element, AssetObjects::ValueType wanted,
                         const char* wantedBy)
{
    // The element is optional, since OwnerName gives null for a value set it cannot place.
    std::string text = "value '" + std::string(value.GetName()) + "'";
    if (element != nullptr)
        text += " of element '" + std::string(element) + "'";
    return text + " is of type " + TypeText(value.m_eType) + " where " + wantedBy + " type " + TypeText(wanted);
}

// Visits an element before its children. Root elements have depth 0, and children are entered only
// while the depth is below kMaxNesting, which bounds the recursion. The visitor is passed by
// reference so that one object sees the whole walk.
template <class F> void ForEachElementIn(const AssetObjects::ArtDefCollection& collection, F& visit, uint32_t depth)
{
    collection.ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        visit(element);
        if (depth < kMaxNesting)
            element.m_ChildCollections.ForEach(
                [&](const AssetObjects::ArtDefCollection& child) { ForEachElementIn(child, visit, depth + 1); });
    });
}

// Every element of the set's own and merged root collections, through child collections.
template <class F> void ForEachElement(const AssetObjects::ArtDefSet& set, F visit)
{
    set.m_RootCollections.ForEach([&](const AssetObjects::ArtDefCollection& c) { ForEachElementIn(c, visit, 0); });
    for (const auto& entry : set.m_Index)
        entry.second.ForEach([&](const AssetObjects::ArtDefCollection& c) { ForEachElementIn(c, visit, 0); });
}
} // namespace

void MergeLog::Line(const std::string& text)
{
    // The count rises even when nothing is printed, because the destructor needs the total: after
    // 11 problems, 8 lines are out and it reports 3 more.
    if (++count <= kMaxLinesPerFile)
        Platform::LogPrintf(kArtDefLog, " Art file '%s': %s.\r\n", file.c_str(), text.c_str());
}

void MergeLog::DroppedChild(void* user, const AssetObjects::ArtDefElement& element,
                            const AssetObjects::ArtDefCollection& child)
{
    static_cast<MergeLog*>(user)->Line("element '" + std::string(element.m_Name.c_str()) +
                                       "' brings child collection '" + child.m_CollectionName.c_str() +
                                       "', which the element it merges into lacks; it is dropped");
}

// The wanted type in the text is that of the existing value, and the mistyped one is the incoming
// value.
void MergeLog::Retyped(void* user, const AssetObjects::ArtDefElement& element, const AssetObjects::Value& incoming,
                       const AssetObjects::Value& existing)
{
    static_cast<MergeLog*>(user)->Line(
        MistypedText(incoming, element.m_Name.c_str(), existing.m_eType, "the art it merges into has"));
}

MergeLog::~MergeLog()
{
    if (count > kMaxLinesPerFile)
        Platform::LogPrintf(kArtDefLog, " Art file '%s': %u more problems.\r\n", file.c_str(),
                            count - kMaxLinesPerFile);
}

// Names at most four files, without their folders, and adds dots when there are more. A path with
// no slash of either kind is used whole.
std::string ConsumerArtLog::FileNames() const
{
    std::string names;
    for (size_t i = 0; i < files.size() && i < 4; ++i)
    {
        const size_t slash = files[i].find_last_of(u"/\\");
        names += (i == 0 ? "'" : ", '") +
                 Platform::Utf16ToUtf8(slash == std::u16string::npos ? files[i] : files[i].substr(slash + 1)) + "'";
    }
    return files.size() > 4 ? names + ", ..." : names;
}

void ConsumerArtLog::Line(const std::string& text)
{
    if (++count <= kMaxConsumerLines)
        Platform::LogPrintf(kArtDefLog, " Art definitions %s: %s.\r\n", FileNames().c_str(), text.c_str());
}

ConsumerArtLog::~ConsumerArtLog()
{
    if (count > kMaxConsumerLines)
        Platform::LogPrintf(kArtDefLog, " Art definitions %s: %u more %s.\r\n", FileNames().c_str(),
                            count - kMaxConsumerLines, more);
}

// Only references and package entries may be passed in: whatever is not an ARTDEF_REF is cast to
// BLPEntryValue without a further test.
void UnresolvedLog::Visit(void* user, const AssetObjects::ArtDefElement& element, const AssetObjects::Value& value)
{
    std::string target;
    if (value.m_eType == AssetObjects::ValueType::ARTDEF_REF)
    {
        const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(value);
        target = "element '" + std::string(reference.m_ElementName.c_str()) + "' of collection '" +
                 reference.m_RootCollectionName.c_str() + "', which no art definition holds";
    }
    else
    {
        const auto& entry = static_cast<const AssetObjects::BLPEntryValue&>(value);
        target = "package entry '" + std::string(entry.m_EntryName.c_str()) + "' of package '" +
                 entry.m_BLPPackage.c_str() + "', which no loaded package holds";
    }
    static_cast<UnresolvedLog*>(user)->log.Line("value '" + std::string(value.m_ParamName.c_str()) + "' of element '" +
                                                element.m_Name.c_str() + "' names " + target + "; it stays empty");
}

void UnresolvedLog::Cycle(void* user, const AssetObjects::ArtDefElement& element, const AssetObjects::Value& value)
{
    const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(value);
    // A reference bound to the very element that holds it is a loop of one and gets its own
    // wording. The test compares addresses, so an element of the same name elsewhere is not
    // mistaken for it.
    const std::string target = reference.m_pElement == &element
                                   ? "its own element"
                                   : "element '" + std::string(reference.m_ElementName.c_str()) + "' of collection '" +
                                         reference.m_RootCollectionName.c_str() + "', whose references lead back to it";
    static_cast<UnresolvedLog*>(user)->log.Line("value '" + std::string(value.m_ParamName.c_str()) + "' of element '" +
                                                element.m_Name.c_str() + "' names " + target +
                                                ", a loop of references; it is kept as written");
}

MistypedReadLog::MistypedReadLog(const std::vector<std::u16string>& files, const AssetObjects::ArtDefSet& set)
    : m_Log{files, "values read as another type"}, m_Set(set)
{
}

void MistypedReadLog::Visit(void* user, const AssetObjects::ValueSet& fields, const AssetObjects::Value& stored,
                            AssetObjects::ValueType wanted)
{
    auto& self = *static_cast<MistypedReadLog*>(user);
    // A consumer may read the same value many times, so the pair of value and wanted type is
    // reported once. The same value read as two different wrong types gives two lines.
    if (!self.m_Seen.emplace(&stored, wanted).second)
        return;
    self.m_Log.Line(MistypedText(stored, self.OwnerName(fields), wanted, "its consumer reads") +
                    "; the consumer keeps its default");
}

void MistypedReadLog::Clamped(void* user, const AssetObjects::ValueSet& fields, const AssetObjects::Value& stored,
                              int32_t low, int32_t high)
{
    auto& self = *static_cast<MistypedReadLog*>(user);
    // An integer is never mistyped as one, so its key is free for this.
    if (!self.m_Seen.emplace(&stored, AssetObjects::ValueType::INT).second)
        return;
    // The cast needs stored to be an integer value, which the caller must ensure. The value is
    // taken to be outside the range already, so one comparison picks the bound: 12 in a range of 0
    // to 10 is not below 0 and is told as read as 10.
    const int32_t value = static_cast<const AssetObjects::IntValue&>(stored).m_nValue;
    std::string text = "value '" + std::string(stored.GetName()) + "'";
    if (const char* element = self.OwnerName(fields))
        text += " of element '" + std::string(element) + "'";
    self.m_Log.Line(text + " holds " + std::to_string(value) + ", outside the " + std::to_string(low) + " to " +
                    std::to_string(high) + " its consumer takes; it is read as " +
                    std::to_string(value < low ? low : high));
}

// The element of a value set, from the merged set (looked up at the first such read).
const char* MistypedReadLog::OwnerName(const AssetObjects::ValueSet& fields)
{
    if (m_Owners.empty())
        ForEachElement(m_Set, [this](const AssetObjects::ArtDefElement& element) {
            m_Owners.emplace(&element.m_Fields, &element);
        });
    const auto owner = m_Owners.find(&fields);
    return owner != m_Owners.end() ? owner->second->m_Name.c_str() : nullptr;
}

void UnreadRoots::Note(const AssetObjects::ArtDefSet& incoming, size_t file, const std::vector<std::string>& expected)
{
    incoming.m_RootCollections.ForEach([&](const AssetObjects::ArtDefCollection& collection) {
        const std::string name = collection.m_CollectionName.c_str();
        // Names are compared exactly, including case. What is kept holds only a pointer to the
        // expected list, so that list must live until Tell has run.
        if (std::ranges::find(expected, name) != expected.end())
            return;
        const Found found{file, incoming.m_TemplateName.c_str(), name, &expected};
        if (std::ranges::find(m_Found, found) == m_Found.end())
            m_Found.push_back(found);
    });
}

void UnreadRoots::Tell(const AssetObjects::ArtDefSet& merged, const std::vector<std::u16string>& files) const
{
    if (m_Found.empty())
        return;
    // A collection that no consumer reads by name can still be reached through a reference, so the
    // names used by references in the merged set are gathered first and excuse it.
    std::unordered_set<std::string> referenced;
    ForEachElement(merged, [&](const AssetObjects::ArtDefElement& element) {
        element.m_Fields.ForEachOfType(AssetObjects::ValueType::ARTDEF_REF, [&](const AssetObjects::Value& value) {
            referenced.insert(
                static_cast<const AssetObjects::ArtDefReferenceValue&>(value).m_RootCollectionName.c_str());
        });
    });
    // Handles one run of entries with the same file at a time, which relies on Note having been
    // called in file order. Entries of files 1, 1 and 3 give the runs 0 to 2 and 2 to 3. Each run
    // has its own MergeLog, so the line limit and the closing count apply to each file.
    for (size_t begin = 0, end = 0; begin < m_Found.size(); begin = end)
    {
        MergeLog log{Platform::Utf16ToUtf8(files[m_Found[begin].file])};
        for (end = begin; end < m_Found.size() && m_Found[end].file == m_Found[begin].file; ++end)
        {
            const Found& found = m_Found[end];
            if (referenced.count(found.collection) != 0)
                continue;
            std::string known;
            for (const std::string& name : *found.expected)
                known += (known.empty() ? "'" : ", '") + name + "'";
            log.Line("root collection '" + found.collection + "' of art definition '" + found.templateName +
                     "' is not among those its consumers read (" + known + "); nothing reads it");
        }
    }
}
} // namespace ArtDefLoadLogs
