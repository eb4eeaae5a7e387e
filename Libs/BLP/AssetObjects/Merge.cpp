// Merging sets of one template into an index set, name ids, and binding references.
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/InternedNames.h"
#include "Platform/TextHash.h"

namespace AssetObjects
{
namespace
{
// Collections nest through elements; deeper than this the walks stop (documents cannot get
// there: the parser's depth limit comes first).
constexpr uint32_t kMaxNesting = 512;

using Collections = Container<ArtDefCollection>;
using Scope = std::vector<const Collections*>;

// The collection's own id is set before the depth check, so one at the limit still gets an id
// while its elements and their children keep the ids they had. MergeInto and MergeCollection match
// by these ids, not by reading the names.
void AssignCollectionIds(ArtDefCollection& collection, NameHashFunction hash, void* user, uint32_t depth)
{
    collection.m_nId = hash(user, collection.m_CollectionName.c_str());
    if (depth >= kMaxNesting)
        return;
    collection.ForEachElement([&](ArtDefElement& element) {
        element.m_nId = hash(user, element.m_Name.c_str());
        element.m_ChildCollections.ForEach(
            [&](ArtDefCollection& child) { AssignCollectionIds(child, hash, user, depth + 1); });
    });
}

// Declared ahead because AppendElementCopy and CopyCollection call each other, one level deeper
// for each generation of child collections.
void CopyCollection(ArtDefCollection& target, const ArtDefCollection& source, uint32_t depth);

// A deep copy of `source` in `owner`'s own arena, appended to it; null without memory.
ArtDefElement* AppendElementCopy(ArtDefCollection& owner, const ArtDefElement& source, uint32_t depth)
{
    // The copy lives in the owning collection's arena, so it must not be used once that arena is
    // gone.
    void* memory = owner.m_Arena.Allocate(sizeof(ArtDefElement), kOwnArenaGranularity);
    if (memory == nullptr)
        return nullptr;
    auto* element = ::new (memory) ArtDefElement();
    // The element is attached while still empty and filled afterwards, so a failure here leaves no
    // half-copied element in the collection.
    if (!owner.AppendElement(element, ArenaSource::Own(owner.m_Arena)))
    {
        // The element was built by placement new, so its destructor is called by hand; `delete`
        // would be wrong for arena memory.
        element->~ArtDefElement();
        return nullptr;
    }
    element->m_Name = source.m_Name;
    element->m_nId = source.m_nId;
    element->m_Path = source.m_Path;
    element->m_AppendMergedParameterCollections = source.m_AppendMergedParameterCollections;
    CopyValues(element->m_Fields.m_Values, source.m_Fields.m_Values);
    // At the depth limit the element itself is still copied, but without its child collections.
    if (depth < kMaxNesting)
        source.m_ChildCollections.ForEach([&](const ArtDefCollection& child) {
            // A child collection that cannot be appended is skipped, and the copying goes on with
            // the next one.
            if (ArtDefCollection* copy = element->m_ChildCollections.Append())
                CopyCollection(*copy, child, depth + 1);
        });
    return element;
}

void CopyCollection(ArtDefCollection& target, const ArtDefCollection& source, uint32_t depth)
{
    target.m_CollectionName = source.m_CollectionName;
    target.m_nId = source.m_nId;
    // The result is ignored: an element that cannot be copied is left out and the others still
    // follow. The depth is passed on unchanged, since it grows per collection level and not per
    // element.
    source.ForEachElement([&](const ArtDefElement& element) { AppendElementCopy(target, element, depth); });
}

void MergeCollection(const ArtDefCollection& incoming, ArtDefCollection& existing, uint32_t depth,
                     const MergeVisitor* visitor);

// Calls the visitor for each incoming value whose name the existing element already holds with
// another type. It has to run before the fields are merged, as it compares against the types still
// stored in `existing`. Names found on one side only are not reported.
void ReportRetyped(const ArtDefElement& incoming, const ArtDefElement& existing, const MergeVisitor* visitor)
{
    if (visitor == nullptr || visitor->retyped == nullptr)
        return;
    incoming.m_Fields.m_Values.ForEach([&](const Value* value) {
        const Value* old = value != nullptr ? existing.m_Fields.FindValue(value->GetName()) : nullptr;
        if (old != nullptr && old->m_eType != value->m_eType)
            visitor->retyped(visitor->user, existing, *value, *old);
    });
}

// Merges one element into another with the same id: first the fields, by one of two policies, then
// the child collections matched by name. `incoming` is not const because the appending policy
// empties its fields.
void MergeElement(ArtDefElement& incoming, ArtDefElement& existing, uint32_t depth, const MergeVisitor* visitor)
{
    ReportRetyped(incoming, existing, visitor);
    if (incoming.m_AppendMergedParameterCollections)
    {
        // The direction is easy to misread: MergeAppend adds to its argument, so the incoming
        // values go into `existing`. With this policy a collection value of the same member type
        // is extended rather than replaced.
        incoming.m_Fields.MergeAppend(existing.m_Fields);
        incoming.m_Fields.Clear();
    }
    else
        CopyValues(existing.m_Fields.m_Values, incoming.m_Fields.m_Values);
    if (depth >= kMaxNesting)
        return;
    // Child collections the existing element lacks are dropped.
    incoming.m_ChildCollections.ForEach([&](const ArtDefCollection& child) {
        // Children are matched by name here, while the elements inside them are matched by id in
        // MergeCollection.
        if (ArtDefCollection* into = existing.FindChildCollection(child.m_CollectionName.c_str()))
            MergeCollection(child, *into, depth + 1, visitor);
        else if (visitor != nullptr && visitor->droppedChild != nullptr)
            visitor->droppedChild(visitor->user, existing, child);
    });
}

// Elements pair up by m_nId, so both sides need ids from the same hash function beforehand. An
// incoming element with no partner is copied and its copy joins the table. If `existing` lacks id
// 5 and `incoming` holds it twice, the first is appended and the second is merged into that copy.
void MergeCollection(const ArtDefCollection& incoming, ArtDefCollection& existing, uint32_t depth,
                     const MergeVisitor* visitor)
{
    // The first element of each id, copies appended here included: a lookup per element would
    // make a collection of many elements cost their square.
    std::unordered_map<int32_t, ArtDefElement*> byId(existing.Count() + incoming.Count());
    // emplace leaves a key that is already there alone, so of several existing elements with one
    // id the first takes the merges.
    existing.ForEachElement([&](ArtDefElement& element) { byId.emplace(element.m_nId, &element); });
    incoming.ForEachElement([&](ArtDefElement& element) {
        const auto match = byId.find(element.m_nId);
        if (match != byId.end())
            MergeElement(element, *match->second, depth, visitor);
        else if (ArtDefElement* copy = AppendElementCopy(existing, element, depth))
            byId.emplace(copy->m_nId, copy);
    });
}

// Walks the set's own root collections, then every index entry, through child collections,
// keeping the scope of enclosing child collections for `visit(element, scope)`. Each collection
// walked gets its name's id.
template <class F> void WalkCollection(ArtDefCollection& collection, Scope& scope, F& visit, uint32_t depth)
{
    collection.m_nNameId = InternNameId(collection.m_CollectionName.c_str());
    collection.ForEachElement([&](ArtDefElement& element) {
        // The element is visited before its own children enter the scope, so its references are
        // looked up among the enclosing collections and not among its own child collections.
        visit(element, scope);
        if (depth >= kMaxNesting || element.m_ChildCollections.IsEmpty())
            return;
        // The scope holds the address of the child container, which stays on the stack just while
        // those children are walked. Each push is paired with the pop below, so the siblings that
        // follow see the same scope as this element.
        scope.push_back(&element.m_ChildCollections);
        element.m_ChildCollections.ForEach(
            [&](ArtDefCollection& child) { WalkCollection(child, scope, visit, depth + 1); });
        scope.pop_back();
    });
}

// The bottom of the scope is the root collections, if there are any, followed by each index entry
// that is not empty; nested child collections go on top. The whole base is in place before the
// first visit, so an element of the root collections can also refer to one in the index. `visit`
// must not add or remove index entries, since both the scope and the loop refer to them.
template <class F> void WalkSet(ArtDefSet& set, F visit)
{
    Scope scope;
    if (!set.m_RootCollections.IsEmpty())
        scope.push_back(&set.m_RootCollections);
    for (const auto& entry : set.m_Index)
        if (!entry.second.IsEmpty())
            scope.push_back(&entry.second);
    set.m_RootCollections.ForEach([&](ArtDefCollection& c) { WalkCollection(c, scope, visit, 0); });
    for (auto& entry : set.m_Index)
        entry.second.ForEach([&](ArtDefCollection& c) { WalkCollection(c, scope, visit, 0); });
}

// Membership is decided by address, not by name, because two templates may each have a collection
// of the same name.
bool InEntry(const ArtDefSet& set, uint32_t key, const ArtDefCollection* collection)
{
    auto entry = set.m_Index.find(key);
    return entry != set.m_Index.end() &&
           entry->second.FindIf([collection](const ArtDefCollection& c) { return &c == collection; }) != nullptr;
}

// The first element of each name per collection, made at the first reference into it, so
// that many references into a large collection cost no more than its elements.
class ElementNames
{
public:
    // Finds an element by name, through a table for larger collections. The table keeps views of
    // the element names and is filled just once, so names must not change and elements must not be
    // added or removed while this object is in use.
    ArtDefElement* Find(const ArtDefCollection& collection, const char* name)
    {
        if (collection.Count() <= kDirectSearch)
            return collection.FindElement(name);
        // try_emplace makes an empty table for a collection not seen before, and `made` tells that
        // it still has to be filled. A collection of 17 elements gets a table at its first lookup;
        // one of 16 is searched directly.
        auto [found, made] = m_Names.try_emplace(&collection);
        if (made)
            collection.ForEachElement([&](ArtDefElement& element) {
                // With duplicate names the first element stays in the table, as emplace does not
                // overwrite.
                found->second.emplace(std::string_view(element.m_Name.c_str()), &element);
            });
        const auto element = found->second.find(std::string_view(name != nullptr ? name : ""));
        return element != found->second.end() ? element->second : nullptr;
    }

private:
    static constexpr uint32_t kDirectSearch = 16;
    std::unordered_map<const ArtDefCollection*, std::unordered_map<std::string_view, ArtDefElement*>> m_Names;
};

// Binds one reference by searching the scope from the innermost container outwards. The old
// binding is dropped first, so a repeated run cannot keep a stale element, and a reference that
// finds nothing ends up null.
void Resolve(const ArtDefSet& set, ArtDefReferenceValue& reference, const Scope& scope, ElementNames& names)
{
    reference.m_pElement = nullptr;
    const bool restricted = !reference.m_TemplateName.IsEmpty();
    // This must be the same hash of the template name that MergeInto uses as its key into m_Index.
    const uint32_t key = restricted ? Platform::HashString(reference.m_TemplateName.c_str()) : 0;
    // The index is lowered as part of the test, so a scope of three containers is searched as 2,
    // 1, 0, and an empty scope is not searched at all. A match ends the loop.
    for (size_t i = scope.size(); i-- > 0 && reference.m_pElement == nullptr;)
    {
        scope[i]->FindIf([&](const ArtDefCollection& candidate) {
            if (!(candidate.m_CollectionName == reference.m_RootCollectionName))
                return false;
            // The template restriction applies just to collections entered in m_Register. A
            // collection outside the register passes by its name alone, even when the reference
            // names a template.
            if (restricted && set.m_Register.count(&candidate) != 0 && !InEntry(set, key, &candidate))
                return false;
            ArtDefElement* element = names.Find(candidate, reference.m_ElementName.c_str());
            // A collection of the right name without the element does not end the search: the next
            // candidate, and then the next outer container, may still have it.
            if (element == nullptr)
                return false;
            reference.m_pElement = element;
            // An element without a path takes that of the reference bound to it; a path already
            // set is kept, so later references do not change it.
            if (element->m_Path.IsEmpty())
                element->m_Path = reference.m_ArtDefPath;
            return true;
        });
    }
}
// Tells each reference that leads back to an element whose references are still being
// followed, depth first from every element in walk order: one reference of every loop.
class ReferenceLoops
{
public:
    explicit ReferenceLoops(const UnresolvedVisitor& visitor) : m_Visitor(visitor) {}

    // Follows references with an explicit stack, so a long chain does not use up the call stack.
    // For A to B to C and back to A, starting at A opens all three, and C's reference is reported
    // because A is still open. Later starts at B or C return at once, as both are done by then.
    void FollowFrom(ArtDefElement& start)
    {
        Node& first = NodeOf(start);
        if (first.done)
            return;
        first.open = true;
        m_Path.push_back({&start, &first, 0});
        while (!m_Path.empty())
        {
            // This reference into m_Path is taken afresh on each round, because the push_back
            // below may move the steps. It must not be used after that push.
            Step& step = m_Path.back();
            if (step.next == step.node->references.size())
            {
                step.node->open = false;
                step.node->done = true;
                m_Path.pop_back();
                continue;
            }
            // The position moves on before the target is entered, so when the target's step is
            // popped, the walk goes on with the next reference of this element.
            ArtDefReferenceValue& reference = *step.node->references[step.next++];
            ArtDefElement* target = reference.m_pElement;
            // The target cannot be null, since NodeOf collects bound references alone. The nodes
            // also keep their addresses when the map grows, which is what lets each step hold a
            // pointer to its node.
            Node& node = NodeOf(*target);
            // An open target is on the current path, so this reference closes a loop. A target
            // that is done is merely shared by several elements and is passed over.
            if (node.open)
                m_Visitor.cycle(m_Visitor.user, *step.element, reference);
            else if (!node.done)
            {
                node.open = true;
                m_Path.push_back({target, &node, 0});
            }
        }
    }

private:
    struct Node
    {
        bool done = false;
        bool open = false;                             // its references are being followed
        std::vector<ArtDefReferenceValue*> references; // the bound ones
    };
    struct Step
    {
        ArtDefElement* element;
        Node* node;
        size_t next;
    };

    // The references of an element are gathered once, at first sight, so all binding has to be
    // finished before the first call.
    Node& NodeOf(ArtDefElement& element)
    {
        auto [found, made] = m_Nodes.try_emplace(&element);
        if (made)
            element.m_Fields.ForEachOfType(ValueType::ARTDEF_REF, [&](Value& value) {
                auto& reference = static_cast<ArtDefReferenceValue&>(value);
                if (reference.m_pElement != nullptr)
                    found->second.references.push_back(&reference);
            });
        return found->second;
    }

    const UnresolvedVisitor& m_Visitor;
    std::unordered_map<const ArtDefElement*, Node> m_Nodes;
    std::vector<Step> m_Path;
};
} // namespace

int32_t HashName(void*, const char* text)
{
    // The cast keeps the bits, so hashes of 0x80000000 and above become negative ids; 0xFFFFFFFF
    // becomes -1. Ids are compared for equality, so the sign does not matter.
    return static_cast<int32_t>(Platform::HashString(text));
}

void AssignIds(ArtDefSet& set, NameHashFunction hash, void* user)
{
    // Without a hash function the ids already present stay as they are.
    if (hash == nullptr)
        return;
    set.m_RootCollections.ForEach([&](ArtDefCollection& c) { AssignCollectionIds(c, hash, user, 0); });
    for (auto& entry : set.m_Index)
        entry.second.ForEach([&](ArtDefCollection& c) { AssignCollectionIds(c, hash, user, 0); });
}

// Moves the root collections of `incoming` into the entry of `target` kept under the incoming
// set's template name. Collections are matched by id, so AssignIds must have run on the incoming
// set first. A new collection is copied whole, a known one is merged element by element.
void MergeInto(ArtDefSet& incoming, ArtDefSet& target, const MergeVisitor* visitor)
{
    if (&incoming == &target)
        return;
    // operator[] creates the entry when this template is merged for the first time.
    Collections& entry = target.m_Index[Platform::HashString(incoming.m_TemplateName.c_str())];
    incoming.m_RootCollections.ForEach([&](ArtDefCollection& collection) {
        ArtDefCollection* existing =
            entry.FindIf([&](const ArtDefCollection& c) { return c.m_nId == collection.m_nId; });
        if (existing == nullptr)
        {
            existing = entry.Append();
            if (existing == nullptr)
                return;
            CopyCollection(*existing, collection, 0);
        }
        else
            MergeCollection(collection, *existing, 0, visitor);
        // The register keeps the collection's address, which Resolve later looks up, so the
        // collection must stay where it is in the entry. Registering a collection again after a
        // further merge changes nothing.
        target.m_Register.insert(existing);
    });
    incoming.m_RootCollections.Clear();
}

// Works in two passes: the first binds the references of every element walked and indexes its
// fields, the second looks for loops. The loop search needs the first pass to be complete, because
// it follows bindings that may lead anywhere in the set.
void ResolveReferences(ArtDefSet& set, UnresolvedVisitor unresolved)
{
    ElementNames names;
    WalkSet(set, [&set, &names, unresolved](ArtDefElement& element, const Scope& scope) {
        element.m_Fields.ForEachOfType(ValueType::ARTDEF_REF, [&](Value& value) {
            auto& reference = static_cast<ArtDefReferenceValue&>(value);
            Resolve(set, reference, scope, names);
            // A reference with an empty element name names nothing, so leaving it unbound is not
            // reported.
            if (reference.m_pElement == nullptr && !reference.m_ElementName.IsEmpty() && unresolved.visit != nullptr)
                unresolved.visit(unresolved.user, element, value);
        });
        // The bound set is what every consumer reads: its fields are indexed once here.
        element.m_Fields.BuildIndex();
    });
    if (unresolved.cycle != nullptr)
    {
        ReferenceLoops loops(unresolved);
        WalkSet(set, [&loops](ArtDefElement& element, const Scope&) { loops.FollowFrom(element); });
    }
}

void ResolvePackageEntries(ArtDefSet& set, BLPEntryResolver& resolver, UnresolvedVisitor unresolved)
{
    WalkSet(set, [&resolver, unresolved](ArtDefElement& element, const Scope&) {
        element.m_Fields.ForEachOfType(ValueType::BLP_ENTRY, [&](Value& value) {
            auto& entry = static_cast<BLPEntryValue&>(value);
            // The XLP class stands in when no library name is given.
            const String& library = entry.m_LibraryName.IsEmpty() ? entry.m_XLPClass : entry.m_LibraryName;
            // Cleared before the checks, so a value that names no entry does not keep a binding
            // from an earlier run.
            entry.m_pEntry = nullptr;
            if (library.IsEmpty() || entry.m_BLPPackage.IsEmpty() || entry.m_EntryName.IsEmpty())
                return; // names no entry
            entry.m_pEntry = resolver.Resolve(library.c_str(), entry.m_BLPPackage.c_str(), entry.m_EntryName.c_str());
            if (entry.m_pEntry == nullptr && unresolved.visit != nullptr)
                unresolved.visit(unresolved.user, element, value);
        });
        // The index holds a copy of each entry pointer, so it has to be built again after the
        // pointers have changed, even if ResolveReferences has already indexed these fields.
        element.m_Fields.BuildIndex();
    });
}
} // namespace AssetObjects
