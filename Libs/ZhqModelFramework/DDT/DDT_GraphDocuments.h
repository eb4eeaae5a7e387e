#pragma once
// Whole graphs to and from XML elements. The readers take an XMLSerialization::ReadContext
// (or null); an entry "Text" in it makes selectors keep their editor labels. A failed read
// (nesting past 64 selector or node levels, a node chain that comes back on itself, memory)
// releases what it made and leaves the graph default.
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"

namespace DDT
{
bool ReadGraphXml(AnimationGraph::Root& graph, XML::Element& element, void* context);
bool ReadStateGraphXml(StateGraph::Root& graph, XML::Element& element, void* context);
void WriteGraphXml(const AnimationGraph::Root& graph, XML::Element& element, void* context);
void WriteStateGraphXml(const StateGraph::Root& graph, XML::Element& element, void* context);

// True when a FirstChild/NextSibling walk from the root comes back to a node on its own path
// (shared nodes are no cycle).
bool HasNodeCycle(const StateGraph::Root& graph);
} // namespace DDT
