#include "Graphics/ArtDefs/ArtDefManagerRecords.h"

#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/ArtDocument.h"
#include "Platform/Log.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
constexpr uint32_t kMaxConsumerLines = 8;
constexpr uint32_t kMaxLinesPerFile = 8;
// The document reader's depth limit stops files well before this.
constexpr uint32_t kMaxNesting = 512;

const char* TypeText(AssetObjects::ValueType type)
{
    static constexpr const char* kTexts[] = {
        "float",         "integer",       "boolean",       "colour",        "text",      "object",
        "2D coordinate", "3D coordinate", "package entry", "art reference", "collection"};
    const auto index = size_t(type);
    return index < std::size(kTexts) ? kTexts[index] : "value of an unknown type";
}

// A value of another type than the one wanted: by the art it merges into, or by a reader.
std::string MistypedText(const AssetObjects::Value& value, const char* element, AssetObjects::ValueType wanted,
                         const char* wantedBy)
{
    std::string text = "value '" + std::string(value.GetName()) + "'";
    if (element != nullptr)
        text += " of element '" + std::string(element) + "'";
    return text + " is of type " + TypeText(value.m_eType) + " where " + wantedBy + " type " + TypeText(wanted);
}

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

// Lines about the consumer's merged art, named with its files (the first four): one a problem
// up to kMaxConsumerLines, then the count of the rest as `more`.
struct ConsumerArtLog
{
    const std::vector<std::u16string>& files;
    const char* more;
    uint32_t count = 0;

    std::string FileNames() const
    {
        std::string names;
        for (size_t i = 0; i < files.size() && i < 4; ++i)
        {
            const size_t slash = files[i].find_last_of(u"/\\");
            names +=
                (i == 0 ? "'" : ", '") +
                Platform::Utf16ToUtf8(slash == std::u16string::npos ? files[i] : files[i].substr(slash + 1)) +
                "'";
        }
        return files.size() > 4 ? names + ", ..." : names;
    }
    void Line(const std::string& text)
    {
        if (++count <= kMaxConsumerLines)
            Platform::LogPrintf(kArtDefLog, " Art definitions %s: %s.\r\n", FileNames().c_str(), text.c_str());
    }
    ~ConsumerArtLog()
    {
        if (count > kMaxConsumerLines)
            Platform::LogPrintf(kArtDefLog, " Art definitions %s: %u more %s.\r\n", FileNames().c_str(),
                                count - kMaxConsumerLines, more);
    }
};

// The consumer's references that bind to nothing.
struct UnresolvedLog
{
    ConsumerArtLog log;

    static void Visit(void* user, const AssetObjects::ArtDefElement& element,
                      const AssetObjects::Value& value)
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
        static_cast<UnresolvedLog*>(user)->log.Line("value '" + std::string(value.m_ParamName.c_str()) +
                                                    "' of element '" + element.m_Name.c_str() + "' names " +
                                                    target + "; it stays empty");
    }
};

// Typed reads of the consumer's Configure that find a value of another type (each value and
// wanted type once); the reader keeps its default. The element of a value set is looked up in
// the merged set at the first such read.
class MistypedReadLog
{
public:
    MistypedReadLog(const std::vector<std::u16string>& files, const AssetObjects::ArtDefSet& set)
        : m_Log{files, "values read as another type"}, m_Set(set)
    {
    }
    static void Visit(void* user, const AssetObjects::ValueSet& fields, const AssetObjects::Value& stored,
                      AssetObjects::ValueType wanted)
    {
        auto& self = *static_cast<MistypedReadLog*>(user);
        if (!self.m_Seen.emplace(&stored, wanted).second)
            return;
        if (self.m_Owners.empty())
            ForEachElement(self.m_Set, [&self](const AssetObjects::ArtDefElement& element) {
                self.m_Owners.emplace(&element.m_Fields, &element);
            });
        const auto owner = self.m_Owners.find(&fields);
        const char* element = owner != self.m_Owners.end() ? owner->second->m_Name.c_str() : nullptr;
        self.m_Log.Line(MistypedText(stored, element, wanted, "its consumer reads") +
                        "; the consumer keeps its default");
    }

private:
    struct SeenHash
    {
        size_t operator()(const std::pair<const AssetObjects::Value*, AssetObjects::ValueType>& key) const
        {
            return std::hash<const void*>()(key.first) ^ size_t(key.second);
        }
    };
    ConsumerArtLog m_Log;
    const AssetObjects::ArtDefSet& m_Set;
    std::unordered_map<const AssetObjects::ValueSet*, const AssetObjects::ArtDefElement*> m_Owners;
    std::unordered_set<std::pair<const AssetObjects::Value*, AssetObjects::ValueType>, SeenHash> m_Seen;
};

// What merging one file finds wrong, named with the file: an element that another art
// definition besides the first already defined, a child collection its element lacks, a value
// of another type than the one it replaces, a root collection no consumer of it reads. Up to
// kMaxLinesPerFile lines, then the count.
struct MergeLog
{
    std::string file;
    uint32_t count = 0;

    void Line(const std::string& text)
    {
        if (++count <= kMaxLinesPerFile)
            Platform::LogPrintf(kArtDefLog, " Art file '%s': %s.\r\n", file.c_str(), text.c_str());
    }
    static void DroppedChild(void* user, const AssetObjects::ArtDefElement& element,
                             const AssetObjects::ArtDefCollection& child)
    {
        static_cast<MergeLog*>(user)->Line("element '" + std::string(element.m_Name.c_str()) +
                                           "' brings child collection '" + child.m_CollectionName.c_str() +
                                           "', which the element it merges into lacks; it is dropped");
    }
    static void Retyped(void* user, const AssetObjects::ArtDefElement& element,
                        const AssetObjects::Value& incoming, const AssetObjects::Value& existing)
    {
        static_cast<MergeLog*>(user)->Line(
            MistypedText(incoming, element.m_Name.c_str(), existing.m_eType, "the art it merges into has"));
    }
    ~MergeLog()
    {
        if (count > kMaxLinesPerFile)
            Platform::LogPrintf(kArtDefLog, " Art file '%s': %u more problems.\r\n", file.c_str(),
                                count - kMaxLinesPerFile);
    }
};

// Root collections of a file that none of the consumers of its art definition reads by name,
// noted while merging; those that no reference of the merged art names either are told, each
// name once a file, when every file is in.
class UnreadRoots
{
public:
    void Note(const AssetObjects::ArtDefSet& incoming, size_t file, const std::vector<std::string>& expected)
    {
        incoming.m_RootCollections.ForEach([&](const AssetObjects::ArtDefCollection& collection) {
            const std::string name = collection.m_CollectionName.c_str();
            if (std::ranges::find(expected, name) != expected.end())
                return;
            const Found found{file, incoming.m_TemplateName.c_str(), name, &expected};
            if (std::ranges::find(m_Found, found) == m_Found.end())
                m_Found.push_back(found);
        });
    }
    void Tell(const AssetObjects::ArtDefSet& merged, const std::vector<std::u16string>& files) const
    {
        if (m_Found.empty())
            return;
        std::unordered_set<std::string> referenced;
        ForEachElement(merged, [&](const AssetObjects::ArtDefElement& element) {
            element.m_Fields.ForEachOfType(AssetObjects::ValueType::ARTDEF_REF, [&](const AssetObjects::Value& value) {
                referenced.insert(
                    static_cast<const AssetObjects::ArtDefReferenceValue&>(value).m_RootCollectionName.c_str());
            });
        });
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

private:
    struct Found
    {
        size_t file;
        std::string templateName;
        std::string collection;
        const std::vector<std::string>* expected;
        bool operator==(const Found& other) const { return file == other.file && collection == other.collection; }
    };
    std::vector<Found> m_Found;
};

std::string TextOf(const XMLSerialization::Handle& handle, bool value)
{
    const char* text = nullptr;
    uint32_t length = 0;
    const bool got = value ? handle.GetValue(text, length) : handle.GetName(text, length);
    return got && text != nullptr ? std::string(text, length) : std::string();
}

// The "text" attribute of the named child of the nearest ancestor (or the element) that has one.
std::string NearestName(XML::Element element, const char* child)
{
    for (XML::Element parent; element.IsValid(); element = parent)
    {
        XML::Element found;
        XMLSerialization::Attribute text;
        if (element.FindChild(found, child) && found.FindAttribute(text, "text"))
            return TextOf(text, true);
        if (!element.GetParent(parent))
            break;
    }
    return std::string();
}

// A value the reader took all the same though it does not fit (beyond its type's range, or
// more items than its array holds): the field, its text, the value and element it belongs to.
void LogValueNotes(const XMLSerialization::ReadContext& context, MergeLog& log)
{
    const uint32_t kept = std::min(context.GetNoteCount(), XMLSerialization::ReadContext::kNoteCapacity);
    for (uint32_t i = 0; i < kept; ++i)
    {
        const XMLSerialization::ReadContext::ValueNote& note = context.GetNote(i);
        std::string text = TextOf(note.element, true);
        if (text.size() > 40)
            text = text.substr(0, 40) + "...";
        std::string where = "field '" + TextOf(note.element, false) + "'";
        if (!text.empty())
            where += " holding '" + text + "'";
        if (const std::string value = NearestName(note.element, "m_ParamName"); !value.empty())
            where += " of value '" + value + "'";
        if (const std::string element = NearestName(note.element, "m_Name"); !element.empty())
            where += " of element '" + element + "'";
        log.Line(where + " " + note.reason);
    }
    // Those the context did not keep are only counted.
    static_assert(XMLSerialization::ReadContext::kNoteCapacity >= kMaxLinesPerFile, "a file's lines are all kept");
    log.count += context.GetNoteCount() - kept;
}

// Which file defined each element of a root collection last, and which file brought each
// template first (whose elements later files may change without a word).
struct Definitions
{
    std::unordered_map<std::string, size_t> owner;
    std::unordered_map<std::string, size_t> firstFile;

    void Check(const AssetObjects::ArtDefSet& incoming, size_t file, const std::vector<std::u16string>& files,
               MergeLog& log)
    {
        const std::string name = incoming.m_TemplateName.c_str();
        const size_t first = firstFile.emplace(name, file).first->second;
        incoming.m_RootCollections.ForEach(
            [&](const AssetObjects::ArtDefCollection& collection)
            {
                collection.ForEachElement(
                    [&](const AssetObjects::ArtDefElement& element)
                    {
                        const std::string key =
                            name + "\n" + collection.m_CollectionName.c_str() + "\n" + element.m_Name.c_str();
                        const auto [found, made] = owner.emplace(key, file);
                        if (!made && found->second != file && found->second != first)
                            log.Line("element '" + std::string(element.m_Name.c_str()) + "' of collection '" +
                                     collection.m_CollectionName.c_str() + "' is defined by '" +
                                     Platform::Utf16ToUtf8(files[found->second]) +
                                     "' too; this file's values are used");
                        found->second = file;
                    });
            });
    }
};
} // namespace

ArtDefManager::LoadConsumerJob::LoadConsumerJob(IArtDefConsumer* consumer, std::vector<std::u16string> files,
                                                bool resolveBlpEntries, ConsumerCompletion completion)
    : m_Buffer(&m_Allocator, 0), m_pConsumer(consumer), m_Files(std::move(files)), m_Completion(std::move(completion)),
      m_bResolveBlpEntries(resolveBlpEntries)
{
}

bool ArtDefManager::LoadConsumerJob::ReadAndMerge()
{
    // Each job starts at 64 KiB whatever the last one grew to.
    m_Buffer.Reset(&m_Allocator, kStartBufferBytes);
    bool ok = true;
    Definitions definitions;
    UnreadRoots unread;
    for (size_t index = 0; index < m_Files.size(); ++index)
    {
        const std::u16string& file = m_Files[index];
        XML::Element root;
        ArtDocumentResult result = ReadArtDocument(file.c_str(), "AssetObjects::ArtDefSet", m_Buffer, m_Document, root);
        if (result == ArtDocumentResult::Ok)
        {
            XMLSerialization::ReadContext context;
            AssetObjects::ArtDefSet incoming;
            if (AssetObjects::ReadArtDefSet(incoming, root, context))
            {
                AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
                MergeLog log{Platform::Utf16ToUtf8(file)};
                LogValueNotes(context, log);
                if (index < m_ExpectedRoots.size() && m_ExpectedRoots[index] != nullptr)
                    unread.Note(incoming, index, *m_ExpectedRoots[index]);
                definitions.Check(incoming, index, m_Files, log);
                const AssetObjects::MergeVisitor visitor{&MergeLog::DroppedChild, &MergeLog::Retyped, &log};
                AssetObjects::MergeInto(incoming, m_Set, &visitor);
                AssetObjects::AssignIds(m_Set, &AssetObjects::HashName);
            }
            else
                result = ArtDocumentResult::Unparsable;
        }
        if (result != ArtDocumentResult::Ok)
        {
            // The other files still merge; the consumer is not configured from a partial set.
            LogArtDocumentFailure(file.c_str(), result);
            ok = false;
        }
    }
    m_Document.Clear(true);
    if (ok)
        unread.Tell(m_Set, m_Files);
    return ok;
}

void ArtDefManager::LoadConsumerJob::Execute(int32_t)
{
    const double start = Platform::GetSeconds();
    if (ReadAndMerge())
    {
        {
            UnresolvedLog unresolved{{m_Files, "values name nothing"}};
            const AssetObjects::UnresolvedVisitor visitor{&UnresolvedLog::Visit, &unresolved};
            AssetObjects::ResolveReferences(m_Set, visitor);
            if (m_bResolveBlpEntries)
                AssetObjects::ResolvePackageEntries(m_Set, m_Resolver, visitor);
        }
        MistypedReadLog mistyped(m_Files, m_Set);
        const AssetObjects::MistypedReadVisitor reads{&MistypedReadLog::Visit, &mistyped};
        const AssetObjects::ScopedMistypedReads scope(reads);
        m_pConsumer->Configure(m_Set);
    }
    const int64_t milliseconds = int64_t((Platform::GetSeconds() - start) * 1000.0);
    ConsumerCompletion completion = std::move(m_Completion);
    IArtDefConsumer* consumer = m_pConsumer;
    delete this;
    if (completion)
        completion(consumer, milliseconds);
}
