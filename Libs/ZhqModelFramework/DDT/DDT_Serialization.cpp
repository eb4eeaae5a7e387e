// The graph handlers: the selector's child block and the data node's payload (package and
// XML), node pointers dispatched on the node's kind, the label and state-name steps, and the
// XML enumeration and pointer handlers of the auxiliary types.
#include <cstdio>
#include <cstring>

#include "Platform/Memory.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"
#include "XMLSerialization/ArrayHandlers.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/Instances.h"
#include "XMLSerialization/ReadContext.h"
#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"
#include "ZhqModelFramework/DDT/DDT_SerializationSteps.h"

namespace DDT::Detail
{
namespace
{
using AnimationGraph::Selector;
using AnimationGraph::Sequence;
using Serialization::HandlerContext;
using Serialization::PackageAllocation;
using Serialization::PackageFieldContext;
using Serialization::PackageReader;
using Serialization::PackageWriter;
using Serialization::ResourceSlot;

// Equal to ChildSize for the two kinds. The code below tells a selector from a sequence by
// comparing a child's size with kSelectorSize, so the two sizes must stay different.
constexpr uint32_t kSelectorSize = 48;
constexpr uint32_t kSequenceSize = 40;

// Selector levels and FirstChild levels of one read; sibling chains are bounded by the
// instance nesting of the XML reader and by kMaxNodeSteps in packages.
thread_local uint32_t t_selectorDepth = 0;
// Raised only while a FirstChild pointer is being read or resolved. NextSibling and
// FirstOrphanChild do not add a level.
thread_local uint32_t t_nodeDepth = 0;
// Counts the node pointers being resolved at this moment, one inside the other, siblings included.
// It falls again on return, so it bounds recursion and not the number of nodes in a graph.
thread_local uint32_t t_nodeSteps = 0;
// Stays set from the first failure until BeginRead, because nested ReadObject calls give their
// callers no result to test.
thread_local bool t_readFailed = false;
constexpr uint32_t kMaxNodeSteps = 1024;

// Counts one level for as long as it is in scope. Early returns lower the counter too, so it is
// back at its old value after a failure and the next read or write starts from zero.
struct DepthGuard
{
    explicit DepthGuard(uint32_t& counter) : m_counter(counter) { ++m_counter; }
    ~DepthGuard() { --m_counter; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    // Asked after the constructor has counted the current level, so the limit itself is still
    // allowed: with a limit of 3 the third level passes and the fourth is refused.
    bool TooDeep(uint32_t limit) const { return m_counter > limit; }

private:
    uint32_t& m_counter;
};

// The cast is unchecked: owner is a PackageWriter only in write steps. A resolve step has to use
// ReaderOf.
PackageWriter& WriterOf(const PackageFieldContext& context)
{
    return *static_cast<PackageWriter*>(context.owner);
}

PackageReader& ReaderOf(const PackageFieldContext& context)
{
    return *static_cast<PackageReader*>(context.owner);
}

// Labels are kept only if the caller put a "Text" entry in the read context. Without a context
// they are dropped.
bool ContextReadsLabels(void* context)
{
    static const String::Global s_text("Text");
    return context != nullptr && static_cast<XMLSerialization::ReadContext*>(context)->FindEntry(s_text) != nullptr;
}

// The flag is set even when there is no context, so ReadFailed works for callers that passed null.
void FailXmlRead(void* context)
{
    t_readFailed = true;
    if (context != nullptr)
        static_cast<XMLSerialization::ReadContext*>(context)->MarkFailed();
}

template <class T> const Reflection::TypeInfo* Record()
{
    return Serialization::GetTypeInfo<T>();
}

// With length 0 the text pointer is not looked at, so it may be null.
String::Global Intern(const char* text, uint32_t length)
{
    return length != 0 ? String::Global(text, length) : String::Global("");
}

// Enumeration constant of a 7-bit text, -1 when it names none.
template <class E> int32_t EnumOfText(const char* text, uint32_t length)
{
    return Serialization::EnumFromString(Intern(text, length), Serialization::GetEnumTable<E>());
}

template <class E> const char* EnumText(int32_t value)
{
    String::Global name;
    Serialization::EnumToString(name, value, Serialization::GetEnumTable<E>());
    return name.m_sz;
}

bool AddNamedChild(XML::Element& parent, XML::Element& child, const char* name)
{
    return parent.AddChild(child) && child.SetNameString(name);
}

bool AddAttribute(XML::Element& element, const char* name, const char* value)
{
    XMLSerialization::Attribute attribute;
    return element.AddAttribute(attribute) && attribute.SetNameString(name) && attribute.SetValueString(value);
}

// A missing attribute, an unreadable one and an empty one all give false. On true, length is at
// least 1.
bool FindAttributeValue(const XML::Element& element, const char* name, const char*& text, uint32_t& length)
{
    XMLSerialization::Attribute attribute;
    return element.FindAttribute(attribute, name) && attribute.GetValue(text, length) && length != 0;
}

// A missing child leaves `out` as it was, so the record's default stands.
void ReadChildInt(const XML::Element& element, const char* name, int32_t& out)
{
    XML::Element child;
    if (element.FindChild(child, name))
        child.ReadInt32(out);
}

// Bytes of the objects a resolved slot refers to, from its stored record.
uint64_t SlotBytes(const ResourceSlot& slot)
{
    const Reflection::TypeInfo* type = slot.GetType();
    // Multiplied in 64 bits: 100,000,000 elements of 48 bytes are 4,800,000,000 bytes, which would
    // wrap in 32 bits and defeat the size checks built on this. An unknown type counts as 0 bytes.
    return type != nullptr ? uint64_t(slot.elementCount) * type->size : 0;
}

// The slot's memory: the package block in place, else a copy the load owns.
uint8_t* TakeSlot(PackageReader& reader, ResourceSlot& slot)
{
    // The slot was resolved through an earlier reference, so both share one object.
    if (slot.done)
        return static_cast<uint8_t*>(slot.pointer);
    if (slot.inPackageBlock)
        return static_cast<uint8_t*>(slot.Commit());
    const uint64_t bytes = SlotBytes(slot);
    // Zero bytes is no failure: nothing is allocated and the result is null. Callers therefore
    // test for null as well as for a failed reader.
    void* copy = bytes != 0 ? reader.AllocateObject(bytes) : nullptr;
    if (bytes != 0 && copy == nullptr)
    {
        reader.Fail("out of memory copying allocation %u", slot.number);
        // The field still holds the stored reference rather than an address, so it is cleared
        // before giving up.
        slot.Assign(nullptr);
        return nullptr;
    }
    slot.CopyIn(copy, bytes);
    return static_cast<uint8_t*>(copy);
}

// ---- selector ----

// The block ends at the last child that is a record; 8 bytes when none is.
uint32_t BlockSizeOf(const Selector& selector)
{
    // Searches from the end and relies on children lying in ascending order. For a sequence at 0,
    // a selector at 40 and a trailing Unknown item, the last is skipped and the block is 40 + 48 =
    // 88 bytes.
    for (uint32_t i = selector.ItemCount; i-- > 0;)
    {
        const Selector::Item& item = selector.Items[i];
        if (item.Type == 0)
            continue;
        const uint32_t size = AnimationGraph::ChildSize(item.Type);
        // A nonzero type that ChildSize does not know ends the search with the minimum size. Any
        // child before it then fails the bounds check in WriteSelectorPackage.
        return size != 0 ? item.Offset + size : 8;
    }
    return 8;
}

// False means no usable "Type" attribute, and the caller ignores the item altogether. An unknown
// name still returns true with kind -1, so that item keeps its place in the list.
bool ItemKind(const XML::Element& item, int32_t& kind)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!FindAttributeValue(item, "Type", text, length))
        return false;
    kind = EnumOfText<AnimationGraph::SelectorItemType>(text, length);
    return true;
}

// Works in two passes, since the children share one block whose size must be known first. For a
// sequence, a selector and an item of unknown name the first pass finds 3 items and 40 + 48 + 0 =
// 88 bytes. The second places them at offsets 0, 40 and 88, the last with Type 0 and no data.
void ReadSelectorItems(Selector& selector, const XML::Element& data, void* context)
{
    XML::Element first;
    if (!data.FindChild(first, "Item"))
        return;
    uint64_t count = 0;
    uint64_t bytes = 0;
    for (XML::Element item = first; item.IsValid();)
    {
        int32_t kind = 0;
        if (ItemKind(item, kind))
        {
            ++count;
            bytes += AnimationGraph::ChildSize(kind);
        }
        XML::Element next;
        // `next` is a fresh element each time. If no sibling is found it stays invalid, which ends
        // the loop.
        item.FindNextSibling(next, "Item");
        item = next;
    }
    // Items without any data still get a block, so Data is not null. The size is the minimum that
    // BlockSizeOf also reports.
    if (count != 0 && bytes == 0)
        bytes = 8;
    if (bytes == 0)
        return;
    // Offsets and ItemCount are 32-bit, so larger totals could not be described. The sums above
    // are kept in 64 bits to make this test meaningful.
    if (bytes > UINT32_MAX || count > UINT32_MAX / sizeof(Selector::Item))
    {
        FailXmlRead(context);
        return;
    }
    selector.Data = static_cast<uint8_t*>(Platform::Allocate(size_t(bytes)));
    selector.Items = static_cast<Selector::Item*>(Platform::Allocate(size_t(count) * sizeof(Selector::Item)));
    if (selector.Data == nullptr || selector.Items == nullptr)
    {
        // Frees whichever of the two blocks was obtained. ItemCount is still 0 here, so no child
        // is visited.
        ReleaseSelector(selector);
        FailXmlRead(context);
        return;
    }
    // Zeroing both blocks lets a read stop halfway: descriptors not reached have Type 0, which
    // ReleaseSelector skips, and a child selector not yet read has null blocks.
    std::memset(selector.Data, 0, size_t(bytes));
    std::memset(static_cast<void*>(selector.Items), 0, size_t(count) * sizeof(Selector::Item));
    selector.ItemCount = uint32_t(count);

    uint32_t offset = 0;
    uint32_t index = 0;
    // Must select the same items as the counting pass, with the same ItemKind test. Otherwise
    // index and offset would run past the blocks. It also stops at the first failure in a nested
    // child.
    for (XML::Element item = first; item.IsValid() && !t_readFailed;)
    {
        int32_t kind = 0;
        if (ItemKind(item, kind))
        {
            Selector::Item& descriptor = selector.Items[index++];
            descriptor.Offset = offset;
            if (kind == int32_t(AnimationGraph::SelectorItemType::Selector))
            {
                // Set before the child is read, so that a child that fails partway is still found
                // and released with its parent.
                descriptor.Type = kind;
                // Comes back to Selector::ReadXml through the handler registered for the type,
                // which counts the nesting level.
                XMLSerialization::ReadObject(selector.Data + offset, Record<Selector>(), item, context);
                offset += kSelectorSize;
            }
            else if (kind == int32_t(AnimationGraph::SelectorItemType::Sequence))
            {
                descriptor.Type = kind;
                XMLSerialization::ReadObject(selector.Data + offset, Record<Sequence>(), item, context);
                offset += kSequenceSize;
            }
        }
        XML::Element next;
        item.FindNextSibling(next, "Item");
        item = next;
    }
}

// Turns a selector already copied into the package into its stored form, then does the same for
// its children inside the copied block. It changes `copy`, so it must not be given a selector of
// the live graph.
void WriteSelectorPackage(Selector& copy, const PackageFieldContext& context)
{
    PackageWriter& writer = WriterOf(context);
    DepthGuard depth(t_selectorDepth);
    if (depth.TooDeep(kMaxGraphDepth))
    {
        writer.Fail("selectors nest deeper than %u levels", kMaxGraphDepth);
        return;
    }
    // Editor labels do not go into packages. The empty text is still serialized so that the field
    // gets its stored form.
    copy.Text = String::Global();
    Serialization::SerializeResource(writer, &copy.Text, Record<String::Global>());
    // All three fields are cleared together, so the stored selector never has a block without
    // items or a count without a block. ResolveSelectorPackage takes its short way out on this.
    if (copy.Items == nullptr || copy.ItemCount == 0)
    {
        copy.Items = nullptr;
        copy.Data = nullptr;
        copy.ItemCount = 0;
        return;
    }
    // Measured first, while copy.Items can still be followed. The next call is handed the address
    // of that very field.
    const uint32_t blockSize = BlockSizeOf(copy);
    auto* items = static_cast<Selector::Item*>(Serialization::AllocateResource(
        writer, Record<Selector::Item>(), &copy.Items, copy.ItemCount, PackageAllocation::kPackageBlock, 16));
    auto* block = static_cast<uint8_t*>(Serialization::AllocateResource(
        writer, Record<uint8_t>(), &copy.Data, blockSize, PackageAllocation::kPackageBlock, 16));
    // With either block missing there are no children to go through.
    if (items == nullptr || block == nullptr)
        return;
    for (uint32_t i = 0; i < copy.ItemCount && !writer.HasFailed(); ++i)
    {
        const uint32_t size = AnimationGraph::ChildSize(items[i].Type);
        if (size == 0)
            continue;
        // BlockSizeOf looks at the last child only, so an earlier one with a larger offset is
        // caught here. The sum is taken in 64 bits: offset 4,294,967,290 plus 48 would wrap to 42
        // and pass.
        if (uint64_t(items[i].Offset) + size > blockSize)
        {
            writer.Fail("selector child %u lies outside its %u-byte block", i, blockSize);
            return;
        }
        uint8_t* child = block + items[i].Offset;
        if (size == kSelectorSize)
            WriteSelectorPackage(*reinterpret_cast<Selector*>(child), context);
        else
            Serialization::SerializeResource(writer, child, Record<Sequence>());
    }
}

// Reverses WriteSelectorPackage on loaded memory. Counts and offsets come from the package, so
// each is compared with the size of its allocation before it is used to reach memory.
void ResolveSelectorPackage(Selector& selector, const PackageFieldContext& context)
{
    PackageReader& reader = ReaderOf(context);
    DepthGuard depth(t_selectorDepth);
    if (depth.TooDeep(kMaxGraphDepth))
    {
        reader.Fail("selectors nest deeper than %u levels", kMaxGraphDepth);
        return;
    }
    selector.Text = String::Global();
    // Before resolving, the pointer field holds a reference whose low 32 bits decide whether there
    // is one at all. The upper half is not consulted.
    if (uint32_t(reinterpret_cast<uint64_t>(selector.Items)) == 0)
    {
        // Nothing refers to a block, whatever the other words say.
        selector.Items = nullptr;
        selector.Data = nullptr;
        selector.ItemCount = 0;
        return;
    }
    ResourceSlot itemSlot(reader, &selector.Items);
    if (!itemSlot.Expect(Record<Selector::Item>(), 0))
        return;
    // Three items need 24 bytes; an allocation holding only 16 is refused before any descriptor is
    // read. The product is 64-bit, so a huge ItemCount cannot wrap to a small number.
    const uint64_t itemBytes = uint64_t(selector.ItemCount) * sizeof(Selector::Item);
    if (SlotBytes(itemSlot) < itemBytes)
    {
        reader.Fail("selector claims %u items, its allocation %u holds %llu bytes", selector.ItemCount, itemSlot.number,
                    static_cast<unsigned long long>(SlotBytes(itemSlot)));
        itemSlot.Assign(nullptr);
        return;
    }
    auto* items = reinterpret_cast<Selector::Item*>(TakeSlot(reader, itemSlot));
    ResourceSlot dataSlot(reader, &selector.Data);
    if (!dataSlot.Expect(Record<uint8_t>(), 0))
        return;
    // Two selectors may refer to the same block. Its children are resolved on the first visit
    // only, since afterwards their fields hold real addresses and would be misread as references.
    const bool firstVisit = !dataSlot.done;
    const uint64_t blockBytes = SlotBytes(dataSlot);
    uint8_t* block = TakeSlot(reader, dataSlot);
    // Checked on every visit: a block reached before may be shorter than these items claim.
    for (uint32_t i = 0; items != nullptr && i < selector.ItemCount && !reader.HasFailed(); ++i)
    {
        const uint32_t size = AnimationGraph::ChildSize(items[i].Type);
        if (size == 0)
            continue;
        // An empty or unobtainable block gives null here, so any child that needs data fails the
        // load.
        if (block == nullptr || uint64_t(items[i].Offset) + size > blockBytes)
        {
            reader.Fail("selector child %u at offset %u lies outside its %llu-byte block", i, items[i].Offset,
                        static_cast<unsigned long long>(block == nullptr ? 0 : blockBytes));
            break;
        }
        // A nested selector recurses directly and so adds a level to t_selectorDepth. A sequence
        // goes through its reflected fields.
        if (firstVisit)
        {
            uint8_t* child = block + items[i].Offset;
            if (size == kSelectorSize)
                ResolveSelectorPackage(*reinterpret_cast<Selector*>(child), context);
            else
                Serialization::ResolveResource(reader, child, Record<Sequence>());
        }
    }
    dataSlot.Finish();
    itemSlot.Finish();
}

// ---- node pointers ----

const char* KindText(const StateGraph::Node* node)
{
    // A null pointer also gets a kind name, because the reader insists on a nonempty "Type"
    // attribute.
    return node == nullptr ? "Unknown" : EnumText<StateGraph::NodeType>(node->Type);
}

// Inverse of RecordOfKind. A record that belongs to none of the four kinds, such as the plain
// Node, gives Unknown.
int32_t KindOfRecord(const Reflection::TypeInfo* type)
{
    using StateGraph::NodeType;
    const NodeType kinds[] = {NodeType::Data, NodeType::Source, NodeType::Destination, NodeType::AnimationGraph};
    for (NodeType kind : kinds)
        if (StateGraph::RecordOfKind(int32_t(kind)) == type)
            return int32_t(kind);
    return int32_t(NodeType::Unknown);
}

// The exact field name decides whether a pointer adds a nesting level. Renaming FirstChild in the
// record would silently stop the depth count. An absent field counts as no level.
bool IsFirstChildField(const Reflection::FieldInfo* field)
{
    return field != nullptr && field->name.m_sz != nullptr && std::strcmp(field->name.m_sz, "FirstChild") == 0;
}

// The record the reader made for the instance that `element` names.
const Reflection::TypeInfo* ClaimedRecord(const XML::Element& element, const void* object)
{
    XMLSerialization::Document* document = element.GetDocument();
    const char* name = nullptr;
    uint32_t length = 0;
    XML::Element instance;
    void* claimed = nullptr;
    const Reflection::TypeInfo* type = nullptr;
    // The element's value is the instance's name; the document says which object and type were
    // made for it. Null comes back if any link is missing or if the claim belongs to another
    // object.
    if (document == nullptr || !element.GetValue(name, length) || !document->FindInstance(instance, name, length) ||
        !document->FindClaim(instance.GetNode(), &claimed, &type) || claimed != object)
        return nullptr;
    return type;
}

// ---- XML handlers of the auxiliary types ----

// The "%p" text of a pointer; a non-null one gets a leading '_', since it also names the
// instance element and an XML name cannot start with a digit. Readers look instances up by
// the text itself, so documents named either way read back.
void PointerText(char (&text)[32], const void* pointer)
{
    if (pointer == nullptr)
        std::snprintf(text, sizeof(text), "%p", pointer);
    else
        std::snprintf(text, sizeof(text), "_%p", pointer);
}

// Reads the value as int32, so it suits only enumerations with that underlying type.
template <class E> bool WriteEnumXml(void* value, XML::Element& element, HandlerContext)
{
    return element.SetValueString(EnumText<E>(*static_cast<const int32_t*>(value)));
}

// An exact constant name sets the value; anything else leaves it.
template <class E> bool ReadEnumXml(void* value, XML::Element& element, HandlerContext)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.GetValueAscii(text, length))
        return false;
    const Serialization::EnumTable* table = Serialization::GetEnumTable<E>();
    // Compares with the table directly instead of using EnumOfText, whose -1 would replace the
    // value already there when the name is unknown.
    const String::Global name = Intern(text, length);
    for (uint32_t i = 0; i < table->count; ++i)
        if (table->entries[i].name == name)
        {
            *static_cast<int32_t*>(value) = table->entries[i].value;
            return true;
        }
    return false;
}

template <class P> bool WritePointerXml(void* value, XML::Element& element, HandlerContext context)
{
    const void* pointer = *static_cast<void* const*>(value);
    char text[32];
    PointerText(text, pointer);
    element.SetValueString(text);
    // The instance is written under the same text as the reference, which is how the reader finds
    // it again. A null pointer has no instance.
    return pointer == nullptr ||
           XMLSerialization::WritePointerInstance(pointer, Record<P>(), text, element, context.context);
}

template <class P> bool ReadPointerXml(void* value, XML::Element& element, HandlerContext context)
{
    return XMLSerialization::ReadPointerInstance(static_cast<void**>(value), Record<P>(), element, context.context);
}

// One row registers a writer and a reader under one name. The name comes from the type's record
// when `type` is set, otherwise from `name`.
struct XmlHandlerRow
{
    Serialization::TypeProvider type; // null: an enumeration named by `name`
    const char* name;
    Serialization::XmlHandlerFunction write;
    Serialization::XmlHandlerFunction read;
};

// Gives the tables a function to call rather than a finished record, so type information is
// fetched when the handlers are registered and not during static initialization.
template <class T> const Reflection::TypeInfo* Provide()
{
    return Serialization::GetTypeInfo<T>();
}

const XmlHandlerRow kXmlHandlers[] = {
    {&Provide<Selector>, nullptr, &Selector::WriteXml, &Selector::ReadXml},
    {&Provide<StateGraph::DataNode>, nullptr, &StateGraph::DataNode::WriteXml, &StateGraph::DataNode::ReadXml},
    {&Provide<uint8_t*>, nullptr, &WritePointerXml<uint8_t>, &ReadPointerXml<uint8_t>},
    {&Provide<Selector::Item*>, nullptr, &WritePointerXml<Selector::Item>, &ReadPointerXml<Selector::Item>},
    {&Provide<StateGraph::Node*>, nullptr, &WritePointerXml<StateGraph::Node>, &ReadPointerXml<StateGraph::Node>},
    {nullptr, "DDT::StateGraph::NodeType", &WriteEnumXml<StateGraph::NodeType>, &ReadEnumXml<StateGraph::NodeType>},
    {nullptr, "DDT::AnimationGraph::SelectorItemType", &WriteEnumXml<AnimationGraph::SelectorItemType>,
     &ReadEnumXml<AnimationGraph::SelectorItemType>},
    {nullptr, "DDT::AnimationGraph::SelectorType", &WriteEnumXml<AnimationGraph::SelectorType>,
     &ReadEnumXml<AnimationGraph::SelectorType>},
    {nullptr, "DDT::AnimationGraph::SequenceType", &WriteEnumXml<AnimationGraph::SequenceType>,
     &ReadEnumXml<AnimationGraph::SequenceType>},
};

struct PackageHandlerRow
{
    Serialization::TypeProvider type;
    Serialization::PackageHandlerFunction write;
    Serialization::PackageHandlerFunction read;
};

// Only these two need a package handler for the whole type. Node pointers and labels are handled
// by attributes on their fields.
const PackageHandlerRow kPackageHandlers[] = {
    {&Provide<Selector>, &Selector::WritePackage, &Selector::ResolvePackage},
    {&Provide<StateGraph::DataNode>, &StateGraph::DataNode::WritePackage, &StateGraph::DataNode::ResolvePackage},
};
} // namespace

// Names must match those the serializers look up, so an enumeration's row has to repeat its full
// reflected name. Without the Selector and DataNode rows those records would be handled field by
// field, losing child blocks and typed payloads.
void RegisterGraphHandlers()
{
    for (const XmlHandlerRow& row : kXmlHandlers)
    {
        const String::Global name = row.type != nullptr ? row.type()->name : String::Global(row.name);
        XMLSerialization::GetWriterRegistry().Register(name, Serialization::Handler::Make(row.write));
        XMLSerialization::GetReaderRegistry().Register(name, Serialization::Handler::Make(row.read));
    }
    // Serves the root's Layers and OrphanLayers, four selectors each. The count is part of the
    // registration, so changing those arrays means changing it here too.
    XMLSerialization::RegisterFixedArrayHandlers<Selector, 4>();
    XMLSerialization::RegisterFixedArrayHandlers<uint8_t, 48>();
    for (const PackageHandlerRow& row : kPackageHandlers)
    {
        const String::Global name = row.type()->name;
        Serialization::GetSerializerRegistry().Register(name, Serialization::MakePackageHandler(row.write));
        Serialization::GetDeserializerRegistry().Register(name, Serialization::MakePackageHandler(row.read));
    }
}

// Must precede each top-level read on a thread. A flag left from a failed read would make
// ReadSelectorItems stop before its first child. The depth counters need no reset, since
// DepthGuard restores them.
void BeginRead()
{
    t_readFailed = false;
}

bool ReadFailed()
{
    return t_readFailed;
}

// Lets code outside the handlers fail a read for something found afterwards, such as a node cycle.
void FailRead(void* context)
{
    FailXmlRead(context);
}
} // namespace DDT::Detail

namespace DDT::AnimationGraph
{
using Detail::DepthGuard;

void Selector::WritePackage(void* value, Serialization::PackageFieldContext context)
{
    Detail::WriteSelectorPackage(*static_cast<Selector*>(value), context);
}

void Selector::ResolvePackage(void* value, Serialization::PackageFieldContext context)
{
    Detail::ResolveSelectorPackage(*static_cast<Selector*>(value), context);
}

// Writes the label and numbers as child elements and the children as "Item" elements under "Data".
// Offsets and the item count are not written: the reader works them out again from the order and
// kinds of the items.
bool Selector::WriteXml(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    const auto& selector = *static_cast<const Selector*>(value);
    DepthGuard depth(Detail::t_selectorDepth);
    if (depth.TooDeep(Detail::kMaxGraphDepth))
        return false;
    XML::Element child;
    if (!Detail::AddNamedChild(element, child, "Text") || !child.SetValueString(selector.Text.m_sz))
        return false;
    const struct
    {
        const char* name;
        int32_t value;
    } numbers[] = {{"ID", selector.ID}, {"PosX", selector.PosX}, {"PosY", selector.PosY}};
    for (const auto& number : numbers)
        if (!Detail::AddNamedChild(element, child, number.name) || !child.SetValueInt(number.value))
            return false;
    if (!Detail::AddNamedChild(element, child, "Type") ||
        !child.SetValueString(Detail::EnumText<SelectorType>(int32_t(selector.Type))))
        return false;
    // Present even for a selector without children. The reader finds no "Item" in it and leaves
    // both blocks null.
    XML::Element data;
    if (!Detail::AddNamedChild(element, data, "Data"))
        return false;
    for (uint32_t i = 0; i < selector.ItemCount && selector.Items != nullptr; ++i)
    {
        const Item& item = selector.Items[i];
        XML::Element itemElement;
        if (!Detail::AddNamedChild(data, itemElement, "Item") ||
            !Detail::AddAttribute(itemElement, "Type", Detail::EnumText<SelectorItemType>(item.Type)))
            return false;
        const uint32_t size = ChildSize(item.Type);
        // An item without data is written as its bare "Type" attribute, so the items after it keep
        // their index when read back.
        if (size == 0 || selector.Data == nullptr)
            continue;
        const Reflection::TypeInfo* record =
            size == Detail::kSelectorSize ? Detail::Record<Selector>() : Detail::Record<Sequence>();
        XMLSerialization::WriteObject(selector.Data + item.Offset, record, itemElement, context.context);
    }
    return true;
}

// Rebuilds a selector in place, calling itself through ReadSelectorItems for nested ones. What it
// allocates belongs to the selector, and the graph's reader releases it if the read fails.
bool Selector::ReadXml(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    auto& selector = *static_cast<Selector*>(value);
    // Overwrites without freeing, so the selector must own no blocks yet. That holds for a fresh
    // root and for children in the zeroed block.
    selector = Selector{};
    DepthGuard depth(Detail::t_selectorDepth);
    if (depth.TooDeep(Detail::kMaxGraphDepth))
    {
        Detail::FailXmlRead(context.context);
        return false;
    }
    XML::Element child;
    const char* text = nullptr;
    uint32_t length = 0;
    if (element.FindChild(child, "Text") && Detail::ContextReadsLabels(context.context) &&
        child.GetValueAscii(text, length) && length != 0)
        selector.Text = String::Global(text, length);
    Detail::ReadChildInt(element, "ID", selector.ID);
    Detail::ReadChildInt(element, "PosX", selector.PosX);
    Detail::ReadChildInt(element, "PosY", selector.PosY);
    if (element.FindChild(child, "Type") && child.GetValueAscii(text, length))
        selector.Type = SelectorType(Detail::EnumOfText<SelectorType>(text, length));
    if (element.FindChild(child, "Data"))
        Detail::ReadSelectorItems(selector, child, context.context);
    // The flag is shared by all levels, so a failure deep in the tree makes every enclosing
    // selector report false as well.
    return !Detail::t_readFailed;
}
} // namespace DDT::AnimationGraph

namespace DDT::StateGraph
{
using Detail::DepthGuard;

// The field lies in the package's copy but still points at the live node. That node's Type is read
// first, so the allocation has the size of its real kind and not just of a Node. Its own node
// pointers come back here when the copy is serialized.
void WriteNodePointer(void* field, Serialization::PackageFieldContext context)
{
    const Node* node = *static_cast<Node* const*>(field);
    if (node == nullptr)
        return;
    const Reflection::TypeInfo* record = RecordOfKind(node->Type);
    Serialization::PackageWriter& writer = Detail::WriterOf(context);
    if (void* copy = Serialization::AllocateResource(writer, record, field, 1,
                                                     Serialization::PackageAllocation::kPackageBlock, 16))
        Serialization::SerializeResource(writer, copy, record);
}

void ResolveNodePointer(void* field, Serialization::PackageFieldContext context)
{
    Serialization::PackageReader& reader = Detail::ReaderOf(context);
    Serialization::ResourceSlot slot(reader, field);
    // Number 0 is a null pointer, and a finished slot is a shared node already resolved. Neither
    // needs more work.
    if (slot.number == 0 || slot.done || !slot.Expect(Detail::Record<Node>(), 0))
        return;
    const uint64_t bytes = Detail::SlotBytes(slot);
    // The allocation has to hold at least a Node before Type can be read from it.
    if (bytes < sizeof(Node))
    {
        reader.Fail("node allocation %u holds %llu bytes", slot.number, static_cast<unsigned long long>(bytes));
        slot.Assign(nullptr);
        return;
    }
    auto* node = reinterpret_cast<Node*>(Detail::TakeSlot(reader, slot));
    if (node == nullptr)
        return;
    const Reflection::TypeInfo* record = RecordOfKind(node->Type);
    // Second size check, now for the kind the node claims. A Type naming a larger kind than was
    // stored would otherwise have fields resolved past the end of the allocation.
    if (record->size > bytes)
    {
        reader.Fail("node allocation %u of %llu bytes is too small for a %s", slot.number,
                    static_cast<unsigned long long>(bytes), record->name.m_sz);
        return;
    }
    // A throwaway counter for pointers that add no level. With the root's child A, A's sibling B
    // and B's child C, t_nodeDepth is 1, 1 and 2 while t_nodeSteps is 1, 2 and 3.
    uint32_t siblingLevel = 0;
    DepthGuard depth(Detail::IsFirstChildField(context.field) ? Detail::t_nodeDepth : siblingLevel);
    DepthGuard steps(Detail::t_nodeSteps);
    // Tests both limits, because a long sibling chain recurses just as nested children do and
    // stays at one depth.
    if (Detail::t_nodeDepth > Detail::kMaxGraphDepth || Detail::t_nodeSteps > Detail::kMaxNodeSteps)
    {
        reader.Fail("state graph nodes nest deeper than %u levels", Detail::kMaxGraphDepth);
        return;
    }
    // Reaches this function again for the node's own FirstChild and NextSibling, while both guards
    // are still counting.
    Serialization::ResolveResource(reader, node, record);
    slot.Finish();
}

// The kind travels as an attribute on the reference, and the element's value names the instance
// that holds the node's fields.
bool WriteNodePointerXml(void* field, XML::Element& element, Serialization::HandlerContext context)
{
    const Node* node = *static_cast<Node* const*>(field);
    char text[32];
    Detail::PointerText(text, node);
    if (!Detail::AddAttribute(element, "Type", Detail::KindText(node)) || !element.SetValueString(text))
        return false;
    return node == nullptr ||
           XMLSerialization::WritePointerInstance(node, RecordOfKind(node->Type), text, element, context.context);
}

// Without a "Type" attribute the field is left untouched. Past that point a failure sets it to
// null, so no half-read pointer stays in the graph.
bool ReadNodePointerXml(void* field, XML::Element& element, Serialization::HandlerContext context)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!Detail::FindAttributeValue(element, "Type", text, length))
        return false;
    const int32_t kind = Detail::EnumOfText<NodeType>(text, length);
    auto** slot = static_cast<Node**>(field);
    uint32_t siblingLevel = 0;
    DepthGuard depth(Detail::IsFirstChildField(context.field) ? Detail::t_nodeDepth : siblingLevel);
    // Checked before the instance is read, so a level past the limit creates no node.
    if (Detail::t_nodeDepth > Detail::kMaxGraphDepth)
    {
        *slot = nullptr;
        Detail::FailXmlRead(context.context);
        return false;
    }
    void* object = nullptr;
    if (!XMLSerialization::ReadPointerInstance(&object, Detail::Record<Node>(), element, context.context))
    {
        *slot = nullptr;
        return false;
    }
    auto* node = static_cast<Node*>(object);
    *slot = node;
    // The attribute may name a kind bigger than what was made: the made record decides then.
    const Reflection::TypeInfo* made = Detail::ClaimedRecord(element, object);
    // Keeps the attribute's kind only if its record fits in the one that was made. If the text
    // says Destination but a smaller Source was made, Type becomes Source, so later code does not
    // reach past the object. Without a matching claim the attribute stands.
    node->Type = made == nullptr || RecordOfKind(kind)->size <= made->size ? kind : Detail::KindOfRecord(made);
    return true;
}

// Replaces the text before serializing it, so the label's characters do not reach the package. The
// live graph is unaffected only if the field is in the package's copy.
void WriteEmptyText(void* field, Serialization::PackageFieldContext context)
{
    *static_cast<String::Global*>(field) = String::Global();
    Serialization::SerializeResource(Detail::WriterOf(context), field, Detail::Record<String::Global>());
}

void ClearText(void* field, Serialization::PackageFieldContext)
{
    *static_cast<String::Global*>(field) = String::Global();
}

bool ReadStateNameXml(void* field, XML::Element& element, Serialization::HandlerContext)
{
    // The hash follows the name in both node kinds that carry one.
    auto* name = static_cast<String::Global*>(field);
    // Found by position, not by name: StateNameHash must stay directly behind StateName in
    // SourceNode and DestinationNode, or this writes over another field.
    auto* hash = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(field) + sizeof(String::Global));
    const char* text = nullptr;
    uint32_t length = 0;
    if (element.GetValueAscii(text, length) && length != 0)
    {
        *name = String::Global(text, length);
        *hash = HashStateName(text, length);
        // On the false path below, name and hash are both cleared, so the two agree in either
        // case.
        return true;
    }
    *name = String::Global();
    *hash = 0;
    return false;
}

// Order matters: the payload is serialized while DataType can still be followed as a pointer, then
// DataType itself takes its stored form, and the plain Node fields come last.
void DataNode::WritePackage(void* value, Serialization::PackageFieldContext context)
{
    auto& node = *static_cast<DataNode*>(value);
    Serialization::PackageWriter& writer = Detail::WriterOf(context);
    // A type larger than the inline buffer would be read past its end. The copy then keeps no
    // type, and its payload is not serialized.
    if (node.DataType != nullptr && node.DataType->size > sizeof(node.Data))
        node.DataType = nullptr;
    if (node.DataType != nullptr)
        Serialization::SerializeResource(writer, node.Data, node.DataType);
    Serialization::SerializeResource(writer, &node.DataType, Detail::Record<const Reflection::TypeInfo*>());
    Serialization::SerializeResource(writer, &node, Detail::Record<Node>());
}

// Opposite order to WritePackage: DataType has to be a real pointer again before it can say how to
// resolve the payload bytes.
void DataNode::ResolvePackage(void* value, Serialization::PackageFieldContext context)
{
    auto& node = *static_cast<DataNode*>(value);
    Serialization::PackageReader& reader = Detail::ReaderOf(context);
    Serialization::ResolveResource(reader, &node.DataType, Detail::Record<const Reflection::TypeInfo*>());
    if (node.DataType != nullptr && node.DataType->size > sizeof(node.Data))
    {
        reader.Refuse("data node payload %s is larger than %zu bytes", node.DataType->name.m_sz, sizeof(node.Data));
        // Without a type the payload is not interpreted, while the node's place in the graph is
        // still resolved below.
        node.DataType = nullptr;
    }
    if (node.DataType != nullptr)
        Serialization::ResolveResource(reader, node.Data, node.DataType);
    Serialization::ResolveResource(reader, &node, Detail::Record<Node>());
}

bool DataNode::WriteXml(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    const auto& node = *static_cast<const DataNode*>(value);
    // Unlike WritePackage this leaves the node unchanged: a payload without a type, or one too
    // large, simply gets no "Data" element, which ReadXml takes as no payload.
    if (node.DataType != nullptr && node.DataType->size <= sizeof(node.Data))
    {
        XML::Element data;
        if (!Detail::AddNamedChild(element, data, "Data") ||
            !Detail::AddAttribute(data, "Type", node.DataType->name.m_sz))
            return false;
        XMLSerialization::WriteObject(node.Data, node.DataType, data, context.context);
    }
    // Passing the Node record limits this to the shared fields, among them the pointers to
    // children and siblings. Using the DataNode record would come back to this handler.
    XMLSerialization::WriteObject(&node, Detail::Record<Node>(), element, context.context);
    return true;
}

bool DataNode::ReadXml(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    auto& node = *static_cast<DataNode*>(value);
    // Cleared first, so each way of not finding a usable type leaves the node without one.
    node.DataType = nullptr;
    XML::Element data;
    XMLSerialization::Attribute type;
    const char* text = nullptr;
    uint32_t length = 0;
    // Type names of 1 to 255 characters are looked up; others are treated like a missing payload.
    if (element.FindChild(data, "Data") && data.FindAttribute(type, "Type") && type.GetValueAscii(text, length) &&
        length != 0 && length < 256)
    {
        const Reflection::TypeInfo* record =
            Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(text, length));
        // The name comes from the document and may be any registered type, so its size is checked
        // before anything is read into the buffer.
        if (record != nullptr && record->size <= sizeof(node.Data))
        {
            node.DataType = record;
            XMLSerialization::ReadObject(node.Data, record, data, context.context);
        }
    }
    // Runs whether or not a payload was found, so an unknown payload type does not cost the node
    // its children, siblings or position.
    XMLSerialization::ReadObject(&node, Detail::Record<Node>(), element, context.context);
    return true;
}
} // namespace DDT::StateGraph
