/*
 * Builds dependency and art-definition XML as text, writes it to temporary folders or parses and
 * merges it directly, and supplies test doubles that record what the art code does to them. The
 * text builders nest: values go into elements, elements into a collection, collections into a
 * document for MergeDocuments or a file on disk. MemoryProvider answers hash look-ups from maps
 * that tests fill by name. The log buffer, the configure order and the folder number are globals
 * shared by every object using them, so two log captures must not overlap.
 */
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ArtTest
{
namespace
{
// Guards g_Captured, since log calls may arrive on other threads while a test reads the lines. It
// is not recursive, so a function holding it must not call Lines() or Clear().
std::mutex g_CaptureLock;
std::vector<std::string> g_Captured;
// Starts at 1, so an Order() of 0 means that the consumer has not finished a configure.
std::atomic<uint32_t> g_NextOrder{1};
std::atomic<uint32_t> g_NextFolder{1};

void CaptureArtLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Other log files pass through the same callback and are dropped here. The null checks come
    // first because a string view cannot be built from a null name.
    if (name == nullptr || std::u16string_view(name) != u"ArtDef.log" || text == nullptr)
        return;
    std::lock_guard<std::mutex> guard(g_CaptureLock);
    // Copies exactly length bytes, so the text needs no terminating zero and may be reused by the
    // logger afterwards.
    g_Captured.emplace_back(static_cast<const char*>(text), length);
}

// Excludes nobody: it just counts the guards alive. The counter is held by reference, so the
// provider must outlive its guards, and it is back at its old value once they are gone.
class NoLock final : public ArtDefLockGuard
{
public:
    explicit NoLock(std::atomic<int32_t>& readers) : m_Readers(readers) { ++m_Readers; }
    ~NoLock() override { --m_Readers; }

private:
    std::atomic<int32_t>& m_Readers;
};

// Wraps the items in a field, so {"A", "B"} in F gives <F><Element text="A"/><Element
// text="B"/></F>, and an empty list gives <F></F>. Items are inserted unescaped and must already
// be valid inside a quoted attribute.
std::string StringList(const char* field, const std::vector<std::string>& items)
{
    std::string text = "<" + std::string(field) + ">";
    for (const std::string& item : items)
        text += "<Element text=\"" + item + "\"/>";
    return text + "</" + field + ">";
}
} // namespace

LogCapture::LogCapture()
{
    // Emptied before the callback is set, so lines left by an earlier capture do not count for
    // this one.
    Clear();
    EXP_SetLogEventCallback(&CaptureArtLog);
}

LogCapture::~LogCapture()
{
    // Unhooks the one global callback, which would also silence another capture still alive.
    EXP_SetLogEventCallback(nullptr);
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> guard(g_CaptureLock);
    return g_Captured;
}

// Works on the copy from Lines(), which takes the lock itself. The position 0 given to rfind
// allows a match at the start alone; an empty prefix counts every line.
uint32_t LogCapture::Count(const std::string& prefix) const
{
    uint32_t count = 0;
    for (const std::string& line : Lines())
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> guard(g_CaptureLock);
    g_Captured.clear();
}

TempFolder::TempFolder()
{
    // The process id separates test programs running side by side, the counter separates folders
    // within one, as in art-tests-4321-1 and art-tests-4321-2.
    m_Path = (std::filesystem::temp_directory_path() /
              ("art-tests-" + std::to_string(::getpid()) + "-" + std::to_string(g_NextFolder++)))
                 .string();
    // A process id can come round again, so leftovers from a run that did not clean up are removed
    // first.
    std::filesystem::remove_all(m_Path);
    std::filesystem::create_directories(m_Path);
}

TempFolder::~TempFolder()
{
    // The overload with an error code reports failure without throwing, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::u16string TempFolder::WidePath(const std::string& relative) const
{
    return Platform::Utf8ToUtf16(relative.empty() ? m_Path : m_Path + "/" + relative);
}

std::string TempFolder::Write(const std::string& relative, const std::string& text) const
{
    const std::filesystem::path path = std::filesystem::path(m_Path) / relative;
    // An output stream does not create missing folders, so they are made first.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as given. The unnamed stream is closed at the end of this
    // statement, so the file is complete when the path is returned; an existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

std::string DepText(const std::string& name, const std::string& id,
                    const std::vector<std::pair<std::string, std::string>>& required,
                    const std::vector<ConsumerDep>& consumers, const std::vector<LibraryDep>& libraries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::GameDependencyData>";
    text += "<ID><name text=\"" + name + "\"/><id text=\"" + id + "\"/></ID>";
    text += "<RequiredGameArtIDs>";
    for (const auto& [requiredName, requiredId] : required)
        text += "<Element><name text=\"" + requiredName + "\"/><id text=\"" + requiredId + "\"/></Element>";
    text += "</RequiredGameArtIDs><SystemDependencies>";
    for (const ConsumerDep& consumer : consumers)
    {
        text += "<Element><ConsumerName text=\"" + consumer.name + "\"/>" +
                StringList("ArtDefDependencyPaths", consumer.artDefs) +
                StringList("LibraryDependencies", consumer.libraries) + "<LoadsLibraries>" +
                (consumer.loadsLibraries ? "true" : "false") + "</LoadsLibraries></Element>";
    }
    text += "</SystemDependencies><LibraryDependencies>";
    for (const LibraryDep& library : libraries)
        text += "<Element><LibraryName text=\"" + library.name + "\"/>" +
                StringList("PackageDependencies", library.packages) + "</Element>";
    return text + "</LibraryDependencies></AssetObjects::GameDependencyData>\n";
}

std::string ArtDefText(const std::string& templateName, const std::string& collection,
                       const std::vector<FloatElement>& elements)
{
    std::string items;
    for (const FloatElement& element : elements)
        items += ElementXml(element.element, FloatXml(element.value, element.number));
    return ArtDefDocument(templateName, CollectionXml(collection, items));
}

// On a false return, the texts before the failing one are already merged into set and its
// references are not resolved, so the set should then be discarded.
bool MergeDocuments(const std::vector<std::string>& texts, AssetObjects::ArtDefSet& set)
{
    for (const std::string& text : texts)
    {
        // Parse gets a writable, zero-ended copy, leaving the caller's text untouched. Being
        // declared before the document, the buffer also outlives it.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        XMLSerialization::Document document;
        XML::Element root;
        XMLSerialization::ReadContext context;
        AssetObjects::ArtDefSet incoming;
        if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
            !AssetObjects::ReadArtDefSet(incoming, root, context))
            return false;
        // Ids are assigned to the incoming set before the merge and to the combined set after it,
        // so the next round starts from a set whose ids are up to date.
        AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
        AssetObjects::MergeInto(incoming, set);
        AssetObjects::AssignIds(set, &AssetObjects::HashName);
    }
    // Runs once, after the last merge, so references are resolved against the complete set and not
    // a partial one.
    AssetObjects::ResolveReferences(set);
    return true;
}

std::string ArtDefDocument(const std::string& templateName, const std::string& collections)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::ArtDefSet><m_TemplateName text=\"" +
           templateName + "\"/><m_RootCollections>" + collections + "</m_RootCollections></AssetObjects::ArtDefSet>\n";
}

std::string ElementXml(const std::string& name, const std::string& values)
{
    return "<Element><m_ChildCollections/><m_Name text=\"" + name + "\"/><m_Fields><m_Values>" + values +
           "</m_Values></m_Fields></Element>";
}

// std::to_string writes six decimals: 0.5 becomes 0.500000, and 0.0000001 becomes 0.000000. Tests
// needing finer values must write the XML themselves.
std::string FloatXml(const std::string& name, float value)
{
    return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + std::to_string(value) +
           "</m_fValue><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string Coord3DXml(const std::string& name, float x, float y, float z)
{
    return "<Element class=\"AssetObjects::Coord3DValue\"><m_x>" + std::to_string(x) + "</m_x><m_y>" +
           std::to_string(y) + "</m_y><m_z>" + std::to_string(z) + "</m_z><m_ParamName text=\"" + name +
           "\"/></Element>";
}

std::string CollectionXml(const std::string& name, const std::string& elements)
{
    return "<Element><m_CollectionName text=\"" + name + "\"/>" + elements + "</Element>";
}

std::unique_ptr<ArtDefLockGuard> MemoryProvider::AcquireReadLock()
{
    return std::make_unique<NoLock>(readers);
}

std::unique_ptr<ArtDefLockGuard> MemoryProvider::AcquireWriteLock()
{
    return std::make_unique<NoLock>(readers);
}

// Returns a pointer into the map, or null for an unknown hash. Later insertions do not move the
// records of an unordered_map, so the pointer holds until its record is erased.
template <class Map> static auto* FindRecord(const Map& map, uint32_t hash)
{
    const auto found = map.find(hash);
    return found != map.end() ? &found->second : nullptr;
}

const ConsumerDependencyRecord* MemoryProvider::FindConsumerDependencies(uint32_t nameHash) const
{
    return FindRecord(consumers, nameHash);
}

const ArtDefFilesRecord* MemoryProvider::FindArtDef(uint32_t nameHash) const
{
    return FindRecord(artDefs, nameHash);
}

const LibraryDataRecord* MemoryProvider::FindLibraryData(uint32_t nameHash) const
{
    return FindRecord(libraries, nameHash);
}

const PackageFilesRecord* MemoryProvider::FindPackage(uint32_t nameHash) const
{
    return FindRecord(packages, nameHash);
}

// The fill methods key their records with this hash, so a look-up must use a hash made the same
// way.
uint32_t MemoryProvider::HashName(const char* name) const
{
    return Platform::HashStringNoCase(name);
}

ConsumerDependencyRecord& MemoryProvider::Consumer(const std::string& name, const std::vector<std::string>& artDefNames,
                                                   const std::vector<std::string>& libraryNames)
{
    // Creates the record on first use. A second call with the same name reaches the same record
    // and appends its art definitions to those already there. The returned reference lets a test
    // adjust further fields.
    ConsumerDependencyRecord& record = consumers[HashName(name.c_str())];
    record.name = name;
    record.nameHash = HashName(name.c_str());
    for (const std::string& artDef : artDefNames)
        record.artDefHashes.push_back(HashName(artDef.c_str()));
    for (const std::string& library : libraryNames)
        record.libraryHashes.insert(HashName(library.c_str()));
    return record;
}

void MemoryProvider::ArtDefFiles(const std::string& name, const std::vector<std::u16string>& files,
                                 uint32_t baseFileCount)
{
    ArtDefFilesRecord& record = artDefs[HashName(name.c_str())];
    record.nameHash = HashName(name.c_str());
    // Assigned, not appended: a second call replaces the list. The base count is stored as given,
    // without a check against the list's size; with three files and a count of 1, the last two are
    // not base content.
    record.files = files;
    record.baseFileCount = baseFileCount;
}

void MemoryProvider::Library(const std::string& name, const std::vector<std::string>& packageNames)
{
    LibraryDataRecord& record = libraries[HashName(name.c_str())];
    record.name = name;
    record.nameHash = HashName(name.c_str());
    for (const std::string& package : packageNames)
        record.packageHashes.push_back(HashName(package.c_str()));
}

void MemoryProvider::PackageFiles(const std::string& name, const std::vector<PackageFile>& files)
{
    PackageFilesRecord& record = packages[HashName(name.c_str())];
    record.nameHash = HashName(name.c_str());
    record.files = files;
}

void RecordingConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // Held while read runs, so read must not call LastThread() on this consumer, which would wait
    // for the same lock.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Thread = std::this_thread::get_id();
    if (read)
        read(set);
    // Taken after read returns, so the numbers follow the order of finishing. The configure count
    // rises last: a test that sees it grow finds the order already stored.
    m_nOrder = g_NextOrder++;
    ++m_nConfigures;
}

std::thread::id RecordingConsumer::LastThread() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Thread;
}

void RecordingConsumer::ResetOrder()
{
    // Restarts the numbering for later configures; numbers already stored in consumers stay.
    g_NextOrder = 1;
}

bool RecordingLibrary::AcceptPackage(const uint8_t* header)
{
    // Recorded before the base class runs, so the entry is there whatever the base returns. The
    // list has no lock, so calls must not arrive from several threads at once.
    calls.push_back("AcceptPackage");
    return AssetLibrary::AcceptPackage(header);
}

BLP::PackageEntryRef* RecordingLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    calls.push_back("AllocateEntry");
    return AssetLibrary::AllocateEntry(entry);
}

void RecordingLibrary::FreeEntry(BLP::PackageEntryRef* entry)
{
    calls.push_back("FreeEntry");
    AssetLibrary::FreeEntry(entry);
}

void RecordingLibrary::Clear()
{
    calls.push_back("Clear");
    AssetLibrary::Clear();
}

std::string FixtureFolder()
{
    // Derived from the path this source was compiled under, so the source tree must still be there
    // when the tests run.
    return (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "ArtRoot").string();
}
} // namespace ArtTest
