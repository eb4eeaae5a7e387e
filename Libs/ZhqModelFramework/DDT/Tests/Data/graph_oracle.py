#!/usr/bin/env python3
"""Reads a written graph document on its own (xml.etree, standard library only) and checks
its shape: usage graph_oracle.py animation|state FILE. The file holds the written top-level
elements inside one wrapper element. Exits 1 with the reasons on a mismatch."""
import sys
import xml.etree.ElementTree as ET

SELECTOR_CHILDREN = ["Text", "ID", "PosX", "PosY", "Type", "Data"]
SEQUENCE_CHILDREN = {"Text", "DataName", "Type", "ID", "PosX", "PosY", "DataID"}
ITEM_KINDS = {"Unknown", "Selector", "Sequence", "UNKNOWN_ENUM_VALUE"}
NODE_KINDS = {"Unknown": 0, "Data": 1, "Source": 2, "Destination": 3, "AnimationGraph": 4}
RECORDS = {
    0: "DDT::StateGraph::Node",
    1: "DDT::StateGraph::DataNode",
    2: "DDT::StateGraph::SourceNode",
    3: "DDT::StateGraph::DestinationNode",
    4: "DDT::StateGraph::AnimationGraphNode",
}
NODE_FIELDS = {"FirstChild", "NextSibling", "Text", "Type", "ID", "PosX", "PosY"}
POINTERS = ("FirstChild", "NextSibling", "FirstOrphanChild")

errors = []


def check(condition, message):
    if not condition:
        errors.append(message)


def check_selector(element, where):
    names = [child.tag for child in element]
    check(names == SELECTOR_CHILDREN, f"{where}: selector children {names}")
    data = element.find("Data")
    for index, item in enumerate([] if data is None else data.findall("Item")):
        kind = item.get("Type")
        check(kind in ITEM_KINDS, f"{where}/Item{index}: kind {kind!r}")
        if kind == "Selector":
            check_selector(item, f"{where}/Item{index}")
        elif kind == "Sequence":
            check(SEQUENCE_CHILDREN == {child.tag for child in item}, f"{where}/Item{index}: sequence fields")


def check_layers(graph, where):
    for name in ("Layers", "OrphanLayers"):
        layers = graph.find(name)
        check(layers is not None, f"{where}: no {name}")
        if layers is None:
            continue
        check([child.tag for child in layers] == [f"Element{i}" for i in range(4)], f"{where}/{name}: elements")
        for child in layers:
            check_selector(child, f"{where}/{name}/{child.tag}")
    check(graph.find("ActivateMask") is not None, f"{where}: no ActivateMask")


def check_pointer(element, instances, where):
    kind = element.get("Type")
    check(kind in NODE_KINDS or kind == "UNKNOWN_ENUM_VALUE", f"{where}: pointer kind {kind!r}")
    target = instances.get(element.text or "")
    if target is None:
        check(kind == "Unknown", f"{where}: null pointer of kind {kind!r}")
        return
    check(target.get("Type") == RECORDS.get(NODE_KINDS.get(kind, 0)), f"{where}: instance record {target.get('Type')}")


def check_state(document):
    roots = [child for child in document if child.tag != "Instances"]
    instances = {child.tag: child for block in document.findall("Instances") for child in block}
    check(len(roots) == 1, "one state graph element")
    for pointer in POINTERS[0:1] + POINTERS[2:]:
        found = roots[0].find(pointer) if roots else None
        check(found is not None, f"root: no {pointer}")
        if found is not None:
            check_pointer(found, instances, f"root/{pointer}")
    for name, node in instances.items():
        record = node.get("Type")
        check(record in RECORDS.values(), f"{name}: record {record!r}")
        fields = {child.tag for child in node}
        check(NODE_FIELDS <= fields, f"{name}: fields {sorted(fields)}")
        check("StateNameHash" not in fields, f"{name}: hash written")
        kind = node.find("Type")
        if kind is not None and record in RECORDS.values():
            check(int(kind.text or "0") in (k for k, r in RECORDS.items() if r == record) or record == RECORDS[0],
                  f"{name}: kind {kind.text} in a {record}")
        for pointer in POINTERS[:2]:
            found = node.find(pointer)
            if found is not None:
                check_pointer(found, instances, f"{name}/{pointer}")
        if record == RECORDS[4] and node.find("Graph") is not None:
            check_layers(node.find("Graph"), f"{name}/Graph")


def main():
    mode, path = sys.argv[1], sys.argv[2]
    document = ET.parse(path).getroot()
    if mode == "animation":
        for graph in document:
            check_layers(graph, graph.tag)
    else:
        check_state(document)
    if errors:
        print("\n".join(errors))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
