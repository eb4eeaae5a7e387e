#pragma once
// What a consumer's load job tells "ArtDef.log" about the art it loads: per file while the
// files merge (MergeLog, UnreadRoots), and about the merged art named with the consumer's
// files (UnresolvedLog, MistypedReadLog). Each keeps to a bound of lines, then gives the count.
// Shared by the job's sources only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "BLP/AssetObjects/ArtDefSet.h"

namespace ArtDefLoadLogs
{
constexpr uint32_t kMaxLinesPerFile = 8;
constexpr uint32_t kMaxConsumerLines = 8;

// Lines of one file: an element that another art definition besides the first already
// defined, a child collection its element lacks, a value of another type than the one it
// replaces, a value that does not fit, a root collection nothing reads.
struct MergeLog
{
    std::string file;
    uint32_t count = 0;

    void Line(const std::string& text);
    static void DroppedChild(void* user, const AssetObjects::ArtDefElement& element,
                             const AssetObjects::ArtDefCollection& child);
    static void Retyped(void* user, const AssetObjects::ArtDefElement& element, const AssetObjects::Value& incoming,
                        const AssetObjects::Value& existing);
    ~MergeLog();
};

// Lines about the consumer's merged art, named with its files (the first four); the count of
// the rest is told as `more`.
struct ConsumerArtLog
{
    const std::vector<std::u16string>& files;
    const char* more;
    uint32_t count = 0;

    std::string FileNames() const;
    void Line(const std::string& text);
    ~ConsumerArtLog();
};

// The consumer's references and package entries that bind to nothing, and one reference of
// each loop of references.
struct UnresolvedLog
{
    ConsumerArtLog log;

    static void Visit(void* user, const AssetObjects::ArtDefElement& element, const AssetObjects::Value& value);
    static void Cycle(void* user, const AssetObjects::ArtDefElement& element, const AssetObjects::Value& value);
};

// Typed reads of the consumer's Configure that find a value of another type (each value and
// wanted type once; the reader keeps its default), and reads in a range that find a value
// outside it (read as the nearer bound). The element of a value set is looked up in
// the merged set at the first such read.
class MistypedReadLog
{
public:
    MistypedReadLog(const std::vector<std::u16string>& files, const AssetObjects::ArtDefSet& set);
    static void Visit(void* user, const AssetObjects::ValueSet& fields, const AssetObjects::Value& stored,
                      AssetObjects::ValueType wanted);
    // A read in a range that found a value outside it (each value once).
    static void Clamped(void* user, const AssetObjects::ValueSet& fields, const AssetObjects::Value& stored,
                        int32_t low, int32_t high);

private:
    const char* OwnerName(const AssetObjects::ValueSet& fields);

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

// Root collections of a file that none of the consumers of its art definition reads by name,
// noted while merging; those that no reference of the merged art names either are told, each
// name once a file, when every file is in.
class UnreadRoots
{
public:
    void Note(const AssetObjects::ArtDefSet& incoming, size_t file, const std::vector<std::string>& expected);
    void Tell(const AssetObjects::ArtDefSet& merged, const std::vector<std::u16string>& files) const;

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
} // namespace ArtDefLoadLogs
