/*
 * Ties the graph records' fields to the steps that serialize them. The small functions wrap
 * StateGraph handlers as attributes, the two macros bundle those attributes, and the tables at the
 * end attach them to fields. Plain fields carry no attribute. Selector and DataNode are also
 * listed here field by field, although handlers registered under their type names take them whole.
 */
#pragma once
// The reflection tables of the graph records. Include where Serialization::GetTypeInfo of a
// graph type is asked for; the records themselves need only DDT_AnimationGraph.h and
// DDT_StateGraph.h.
#include "Serialization/Reflect.h"
#include "ZhqModelFramework/DDT/DDT_AnimationGraph.h"
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"

namespace DDT::Detail
{
using Reflection::Attr::Item;
// Replaces the plain pointer step because the record to copy depends on the Type of the node
// pointed to, not on the declared Node.
inline Item NodePointerWriter()
{
    return Reflection::Attr::PackageWriter(&StateGraph::WriteNodePointer);
}
// Checks the stored allocation against the size of the node's kind before resolving it.
inline Item NodePointerResolver()
{
    return Reflection::Attr::PackageReader(&StateGraph::ResolveNodePointer);
}
// Adds a "Type" attribute naming the kind, which the reader requires.
inline Item NodePointerXmlWriter()
{
    return Reflection::Attr::XmlWriter(&StateGraph::WriteNodePointerXml);
}
// Gives up without touching the field when that "Type" attribute is missing.
inline Item NodePointerXmlReader()
{
    return Reflection::Attr::XmlReader(&StateGraph::ReadNodePointerXml);
}
// Overwrites the field it is given, so it belongs on the package's copy of a record.
inline Item EmptyTextWriter()
{
    return Reflection::Attr::PackageWriter(&StateGraph::WriteEmptyText);
}
// Counterpart for loading: the stored word is dropped without being resolved.
inline Item TextClearer()
{
    return Reflection::Attr::PackageReader(&StateGraph::ClearText);
}
// Fills StateNameHash along with StateName, which is why the hash field can be marked Ignore in
// the tables below.
inline Item StateNameReader()
{
    return Reflection::Attr::XmlReader(&StateGraph::ReadStateNameXml);
}
} // namespace DDT::Detail

// Attribute chains, head first: node pointers take all four steps, labels are emptied in
// packages, state-name hashes never travel in XML.
#define DDT_NODE_POINTER                                                                                               \
    DDT::Detail::NodePointerWriter(), DDT::Detail::NodePointerResolver(), DDT::Detail::NodePointerXmlWriter(),         \
        DDT::Detail::NodePointerXmlReader()
// Both halves belong together: one empties the text on writing, the other on loading.
#define DDT_PACKAGE_EMPTY_TEXT DDT::Detail::EmptyTextWriter(), DDT::Detail::TextClearer()

// XML carries these names, not the numbers, so renaming an entry makes existing documents lose
// that value, and each number must equal its enumerator.
AUREVANT_REFLECT_ENUM(DDT::AnimationGraph::SelectorType, {0, "Unknown"}, {1, "Normal"}, {2, "Weighted"},
                      {3, "Composite"}, {4, "Additive"})
AUREVANT_REFLECT_ENUM(DDT::AnimationGraph::SelectorItemType, {0, "Unknown"}, {1, "Selector"}, {2, "Sequence"})
AUREVANT_REFLECT_ENUM(DDT::AnimationGraph::SequenceType, {0, "Unknown"}, {1, "Animation"}, {2, "Timeline"},
                      {3, "Material"}, {4, "State"})
AUREVANT_REFLECT_ENUM(DDT::StateGraph::NodeType, {0, "Unknown"}, {1, "Data"}, {2, "Source"}, {3, "Destination"},
                      {4, "AnimationGraph"})

AUREVANT_REFLECT(DDT::AnimationGraph::Selector::Item, void, AUREVANT_FIELD(Type) AUREVANT_FIELD(Offset))
AUREVANT_REFLECT(DDT::AnimationGraph::Selector, void,
                 AUREVANT_FIELD(Data) AUREVANT_FIELD(Items) AUREVANT_FIELD(Text) AUREVANT_FIELD(ItemCount)
                     AUREVANT_FIELD(ID) AUREVANT_FIELD(PosX) AUREVANT_FIELD(PosY) AUREVANT_FIELD(Type))
AUREVANT_REFLECT(DDT::AnimationGraph::Sequence, void,
                 AUREVANT_FIELD(Text, DDT_PACKAGE_EMPTY_TEXT) AUREVANT_FIELD(DataName, DDT_PACKAGE_EMPTY_TEXT)
                     AUREVANT_FIELD(Type) AUREVANT_FIELD(ID) AUREVANT_FIELD(PosX) AUREVANT_FIELD(PosY)
                         AUREVANT_FIELD(DataID))
AUREVANT_REFLECT(DDT::AnimationGraph::Root, void,
                 AUREVANT_FIELD(Layers) AUREVANT_FIELD(OrphanLayers) AUREVANT_FIELD(ActivateMask))

AUREVANT_REFLECT(DDT::StateGraph::Root, void,
                 AUREVANT_FIELD(FirstChild, DDT_NODE_POINTER) AUREVANT_FIELD(FirstOrphanChild, DDT_NODE_POINTER)
                     AUREVANT_FIELD(Text, DDT_PACKAGE_EMPTY_TEXT) AUREVANT_FIELD(ID) AUREVANT_FIELD(OrphanID)
                         AUREVANT_FIELD(PosX) AUREVANT_FIELD(PosY) AUREVANT_FIELD(MaxDecisionCount))
AUREVANT_REFLECT(DDT::StateGraph::Node, void,
                 AUREVANT_FIELD(FirstChild, DDT_NODE_POINTER) AUREVANT_FIELD(NextSibling, DDT_NODE_POINTER)
                     AUREVANT_FIELD(Text, DDT_PACKAGE_EMPTY_TEXT) AUREVANT_FIELD(Type) AUREVANT_FIELD(ID)
                         AUREVANT_FIELD(PosX) AUREVANT_FIELD(PosY))
AUREVANT_REFLECT(DDT::StateGraph::DataNode, DDT::StateGraph::Node, AUREVANT_FIELD(DataType) AUREVANT_FIELD(Data))
AUREVANT_REFLECT(DDT::StateGraph::SourceNode, DDT::StateGraph::Node,
                 AUREVANT_FIELD(StateName, DDT::Detail::StateNameReader())
                     AUREVANT_FIELD(StateNameHash, Reflection::Attr::Ignore()))
AUREVANT_REFLECT(DDT::StateGraph::DestinationNode, DDT::StateGraph::Node,
                 AUREVANT_FIELD(StateName, DDT::Detail::StateNameReader())
                     AUREVANT_FIELD(StateNameHash, Reflection::Attr::Ignore()) AUREVANT_FIELD(BlendDuration)
                         AUREVANT_FIELD(Loop) AUREVANT_FIELD(RandomOffset) AUREVANT_FIELD(ContinueOffset))
AUREVANT_REFLECT(DDT::StateGraph::AnimationGraphNode, DDT::StateGraph::Node,
                 AUREVANT_FIELD(Graph) AUREVANT_FIELD(PercentChance))
