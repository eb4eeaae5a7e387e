// Every graph type registered by name before a document or package holding a graph is read
// (readers find records only by name), with the handlers of the types that need their own.
#include "ZhqModelFramework/DDT/DDT_Reflection.h"
#include "ZhqModelFramework/DDT/DDT_SerializationSteps.h"

namespace DDT
{
namespace
{
template <class T> const Reflection::TypeInfo* Provide()
{
    return Serialization::GetTypeInfo<T>();
}

// In the order the model library relies on, then the auxiliary records they refer to.
constexpr Serialization::TypeProvider kGraphTypes[] = {
    &Provide<AnimationGraph::Root>,
    &Provide<AnimationGraph::Selector>,
    &Provide<AnimationGraph::Sequence>,
    &Provide<StateGraph::Node>,
    &Provide<StateGraph::Root>,
    &Provide<StateGraph::DataNode>,
    &Provide<StateGraph::SourceNode>,
    &Provide<StateGraph::DestinationNode>,
    &Provide<StateGraph::AnimationGraphNode>,
    &Provide<AnimationGraph::Selector::Item>,
    &Provide<AnimationGraph::Selector[4]>,
    &Provide<uint8_t[48]>,
    &Provide<uint8_t*>,
    &Provide<AnimationGraph::Selector::Item*>,
    &Provide<StateGraph::Node*>,
    &Provide<const Reflection::TypeInfo*>,
    &Provide<AnimationGraph::SelectorType>,
    &Provide<AnimationGraph::SequenceType>,
};
} // namespace

void RegisterGraphTypes()
{
    // Handlers go in before any record is handed out by name, so no plan is compiled without them.
    static const bool s_registered = [] {
        Detail::RegisterGraphHandlers();
        for (Serialization::TypeProvider provide : kGraphTypes)
            provide();
        // Constant tables without a record of their own: the fields holding them are int32.
        Serialization::GetEnumTable<StateGraph::NodeType>();
        Serialization::GetEnumTable<AnimationGraph::SelectorItemType>();
        return true;
    }();
    (void)s_registered;
}
} // namespace DDT
