#pragma once
// Art-definition sets: named collections of named elements, each element with a value set
// of parameters and child collections. A set read from a document keeps its collections in
// `m_RootCollections`; an index set (Merge.cpp) keeps merged collections per template hash.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "BLP/AssetObjects/Dependencies.h"
#include "BLP/AssetObjects/ValueSet.h"

namespace XML
{
class Element;
}
namespace XMLSerialization
{
class Document;
}

namespace AssetObjects
{
class ArtDefElement;

// Element lists take chunks of 128 bytes first, each next one twice the last, up to 4,096
// bytes (508 pointers): a document of many small collections then costs memory in
// proportion to its elements rather than 4 KiB per collection.
constexpr uint32_t kFirstElementChunkBytes = 128;
constexpr uint32_t kElementChunkBytes = 4096;

class ArtDefCollection
{
public:
    ArtDefCollection() : m_Arena{}, m_Elements{}, m_Second{} {}
    ~ArtDefCollection() { Destroy(); }
    ArtDefCollection(const ArtDefCollection&) = delete;
    ArtDefCollection& operator=(const ArtDefCollection&) = delete;

    uint32_t Count() const { return m_Elements.total; }
    ArtDefElement* FindElement(const char* name) const;
    ArtDefElement* FindElementById(int32_t id) const;
    template <class F> void ForEachElement(F&& f) const
    {
        for (ChunkCursor c{m_Elements.first, 0}; c.Valid(m_Elements); c.Next())
            f(**static_cast<ArtDefElement**>(ChunkItem(c.chunk, c.index, sizeof(void*))));
    }
    // Appends an element pointer (chunks from `source`); false without memory.
    bool AppendElement(ArtDefElement* element, const ArenaSource& source);
    // Destroys every element, frees the own arena, empties the lists and the name.
    void Destroy();

    XMLSerialization::BlockArena m_Arena;
    ChunkList m_Elements;
    ChunkList m_Second;
    String m_CollectionName;
    int32_t m_nId = 0;
    // The name's InternNameId, given by the resolves of a set (0: none given); readers that
    // look child collections up by name compare it together with the name's hash.
    uint32_t m_nNameId = 0;
};
static_assert(sizeof(ArtDefCollection) == 128, "a collection is 128 bytes");

class ArtDefElement
{
public:
    ArtDefElement() = default;
    ArtDefElement(const ArtDefElement&) = delete;
    ArtDefElement& operator=(const ArtDefElement&) = delete;

    ArtDefCollection* FindChildCollection(const char* name) const;

    Container<ArtDefCollection> m_ChildCollections;
    String m_Name;
    ValueSet m_Fields;
    bool m_AppendMergedParameterCollections = false;
    int32_t m_nId = 0;
    String m_Path; // the file of the first reference resolved to this element
};

class ArtDefSet
{
public:
    ArtDefSet();
    virtual ArtDefCollection* FindCollectionById(const char* templateName, int32_t id) const;
    virtual ArtDefCollection* FindCollection(const char* templateName, const char* collectionName) const;
    virtual ArtDefElement* FindElement(const char* collectionName, const char* elementName) const;
    virtual const Reflection::TypeInfo* GetTypeInfo() const;
    virtual ::String::Global& GetTypeName(::String::Global& out) const;
    virtual ~ArtDefSet();
    ArtDefSet(const ArtDefSet&) = delete;
    ArtDefSet& operator=(const ArtDefSet&) = delete;

    // Empties the set as constructed (after a failed read, for one).
    void Reset();

    String m_TemplateName;
    Container<ArtDefCollection> m_RootCollections;
    VersionInfo m_Version;

    // Merged collections per template-name hash, and every collection held there.
    std::unordered_map<uint32_t, Container<ArtDefCollection>> m_Index;
    std::unordered_set<const ArtDefCollection*> m_Register;
};

const Reflection::TypeInfo* GetArtDefSetTypeInfo();

// Finds package entries for BLP_ENTRY values: (library or class name, package, entry name).
class BLPEntryResolver
{
public:
    virtual const void* Resolve(const char* library, const char* package, const char* entry) = 0;

protected:
    ~BLPEntryResolver() = default;
};

// The name hash of collections and elements.
using NameHashFunction = int32_t (*)(void* user, const char* text);
// FNV-1a over the bytes, the hash the load job passes.
int32_t HashName(void* user, const char* text);

// Ids of every collection and element of the set's root collections and of its index,
// through child collections.
void AssignIds(ArtDefSet& set, NameHashFunction hash, void* user = nullptr);
// What a merge tells its caller: a child collection dropped as the target's element lacks it;
// an incoming value whose type differs from the target's value of that name (the incoming one
// replaces it).
struct MergeVisitor
{
    void (*droppedChild)(void* user, const ArtDefElement& element, const ArtDefCollection& child) = nullptr;
    void (*retyped)(void* user, const ArtDefElement& element, const Value& incoming, const Value& existing) = nullptr;
    void* user = nullptr;
};
// Merges the incoming set's root collections into the target's index entry of its template,
// by ids (AssignIds first). The target keeps copies only: it never points into the incoming
// set or the context that read it. The incoming set's root collections are emptied.
void MergeInto(ArtDefSet& incoming, ArtDefSet& target, const MergeVisitor* visitor = nullptr);
// Called with each value that binds to nothing, and the element that holds it; `cycle` with
// one reference of each loop of references (an element that names itself, or one whose
// references lead back to it), which stays bound as written: readers follow one step only.
struct UnresolvedVisitor
{
    void (*visit)(void* user, const ArtDefElement& element, const Value& value) = nullptr;
    void* user = nullptr;
    void (*cycle)(void* user, const ArtDefElement& element, const Value& value) = nullptr;
};
// Binds every ARTDEF_REF value (collection members included) to the element it names. Both
// resolves then (re)build the field index of every element they walk (ValueSet::BuildIndex).
void ResolveReferences(ArtDefSet& set, UnresolvedVisitor unresolved = {});
// Binds every BLP_ENTRY value (collection members included) through the resolver.
void ResolvePackageEntries(ArtDefSet& set, BLPEntryResolver& resolver, UnresolvedVisitor unresolved = {});

// Reads a document's root element ("AssetObjects::ArtDefSet") into `set`, memory from
// `context`. False on another root name or a failed allocation; the set is then left empty.
bool ReadArtDefSet(ArtDefSet& set, XML::Element& root, XMLSerialization::ReadContext& context);
bool ReadGameDependencyData(GameDependencyData& data, XML::Element& root, XMLSerialization::ReadContext& context);
// Appends the root element of the record to an empty document; false on failure.
bool WriteArtDefSet(const ArtDefSet& set, XMLSerialization::Document& document);
bool WriteGameDependencyData(const GameDependencyData& data, XMLSerialization::Document& document);
} // namespace AssetObjects
