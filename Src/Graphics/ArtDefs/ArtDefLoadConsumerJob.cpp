/*
 * Loads the art of one consumer: its files are read in order and merged into one set, the
 * references and package entries of that set are bound, and the consumer is configured from it.
 * Order carries meaning, because a later file's values replace those of an earlier one. The logs
 * are filled on the way, per file while merging and per consumer afterwards. One buffer and one
 * document serve all the files in turn. The job owns itself: Execute ends by deleting it and then
 * reports through the completion.
 */
#include "Graphics/ArtDefs/ArtDefManagerRecords.h"

#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/ArtDefLoadLogs.h"
#include "Graphics/ArtDefs/ArtDocument.h"
#include "Platform/Log.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace
{
using ArtDefLoadLogs::kMaxLinesPerFile;
using ArtDefLoadLogs::MergeLog;

// Reads a handle's value, or its name when value is false. A failed read and a null text both give
// an empty string, so callers need to test only for empty.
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
    // The climb starts at the element itself, and the first one with both the child and its text
    // attribute wins. A field inside a value inside an element thus finds the value's m_ParamName
    // first and the element's m_Name further up.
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
        // The text attribute is a fallback for an element without text of its own. Whichever is
        // used is cut after 40 bytes, so a 50-byte text shows its first 40 and three dots.
        if (XMLSerialization::Attribute attribute; text.empty() && note.element.FindAttribute(attribute, "text"))
            text = TextOf(attribute, true);
        if (text.size() > 40)
            text = text.substr(0, 40) + "...";
        std::string where = "field '" + TextOf(note.element, false) + "'";
        XMLSerialization::Attribute valueClass;
        const std::string value = NearestName(note.element, "m_ParamName");
        // A value the reader skipped is named by its class.
        if (note.element.FindAttribute(valueClass, "class"))
            where = "value '" + value + "' of class '" + TextOf(valueClass, true) + "'";
        else
        {
            if (!text.empty())
                where += " holding '" + text + "'";
            if (!value.empty())
                where += " of value '" + value + "'";
        }
        if (const std::string element = NearestName(note.element, "m_Name"); !element.empty())
            where += " of element '" + element + "'";
        log.Line(where + " " + note.reason);
    }
    // Those the context did not keep are only counted.
    static_assert(XMLSerialization::ReadContext::kNoteCapacity >= kMaxLinesPerFile, "a file's lines are all kept");
    // Notes are left over only when kNoteCapacity of them were kept, which is at least the number
    // of lines a file may print. The printed lines are therefore used up already, and adding to
    // the count directly hides none.
    log.count += context.GetNoteCount() - kept;
}

// Which file defined each element of a root collection last. An element a base file defined
// may be changed by a later file without a word; one that a mod's file defined is named when
// another file defines it again (the later file's values are used).
struct Definitions
{
    std::unordered_map<std::string, size_t> owner;

    // The key joins the template, collection and element names, so equal element names in
    // different collections stay apart. Ownership moves to each file that defines the element:
    // with file 0 as base and files 1 and 2 from mods, file 1 changes a base element silently and
    // becomes its owner, and file 2 then gets a line that names file 1.
    void Check(const AssetObjects::ArtDefSet& incoming, size_t file, const std::vector<std::u16string>& files,
               const std::vector<bool>& base, MergeLog& log)
    {
        const std::string name = incoming.m_TemplateName.c_str();
        incoming.m_RootCollections.ForEach([&](const AssetObjects::ArtDefCollection& collection) {
            collection.ForEachElement([&](const AssetObjects::ArtDefElement& element) {
                const std::string key =
                    name + "\n" + collection.m_CollectionName.c_str() + "\n" + element.m_Name.c_str();
                // An existing entry is left alone by emplace, so the previous owner can still be
                // read here. An owner index beyond the base marks counts as a mod's file.
                const auto [found, made] = owner.emplace(key, file);
                const bool baseOwner = found->second < base.size() && base[found->second];
                if (!made && found->second != file && !baseOwner)
                    log.Line("element '" + std::string(element.m_Name.c_str()) + "' of collection '" +
                             collection.m_CollectionName.c_str() + "' is defined by '" +
                             Platform::Utf16ToUtf8(files[found->second]) + "' too; this file's values are used");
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
    ArtDefLoadLogs::UnreadRoots unread;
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
                // The notes hold elements of the document just read, so they are turned into text
                // before the next file is read into the same m_Document.
                LogValueNotes(context, log);
                if (index < m_ExpectedRoots.size() && m_ExpectedRoots[index] != nullptr)
                    unread.Note(incoming, index, *m_ExpectedRoots[index]);
                definitions.Check(incoming, index, m_Files, m_BaseFiles, log);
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
    // A root collection may be named by a reference in any of the files, so this waits for the
    // whole merge. After a failed file the references would be incomplete, and nothing is told.
    if (ok)
        unread.Tell(m_Set, m_Files);
    return ok;
}

// The completion is called even when reading failed and Configure was skipped, because the pass
// counts its jobs down through it.
void ArtDefManager::LoadConsumerJob::Execute(int32_t)
{
    const double start = Platform::GetSeconds();
    if (ReadAndMerge())
    {
        {
            // The inner scope destroys this log before Configure starts, so its closing count is
            // written ahead of any line about mistyped reads.
            ArtDefLoadLogs::UnresolvedLog unresolved{{m_Files, "values name nothing"}};
            const AssetObjects::UnresolvedVisitor visitor{&ArtDefLoadLogs::UnresolvedLog::Visit, &unresolved,
                                                          &ArtDefLoadLogs::UnresolvedLog::Cycle};
            AssetObjects::ResolveReferences(m_Set, visitor);
            if (m_bResolveBlpEntries)
                AssetObjects::ResolvePackageEntries(m_Set, m_Resolver, visitor);
        }
        ArtDefLoadLogs::MistypedReadLog mistyped(m_Files, m_Set);
        const AssetObjects::MistypedReadVisitor reads{&ArtDefLoadLogs::MistypedReadLog::Visit, &mistyped,
                                                      &ArtDefLoadLogs::MistypedReadLog::Clamped};
        // Declared last, so it ends first: the reads stop being reported before the visitor and
        // the log they point to are destroyed.
        const AssetObjects::ScopedMistypedReads scope(reads);
        m_pConsumer->Configure(m_Set);
    }
    const int64_t milliseconds = int64_t((Platform::GetSeconds() - start) * 1000.0);
    // The completion and the consumer are moved to locals because the members are gone after the
    // delete. Deleting first also releases the merged set before the completion, which may go on
    // to close the whole pass.
    ConsumerCompletion completion = std::move(m_Completion);
    IArtDefConsumer* consumer = m_pConsumer;
    delete this;
    if (completion)
        completion(consumer, milliseconds);
}
