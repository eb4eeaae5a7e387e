#pragma once
// The control factory: a layout element's tag picks the control class; the object comes from
// the class's cache and is built from the element (a plain container takes its styles first).
// Data tags, which their parent reads itself, and unknown names give null.
#include <cstdint>

namespace XML
{
class Element;
}

namespace KilnUI
{
class ContextBase;
class ControlBase;

using ControlFactoryFunction = ControlBase* (*)();
struct ControlFactoryRow
{
    const char* tag;
    ControlFactoryFunction create; // null: the row gives no control
};

// The tags in match order. The table and the build below are defined above the controls they
// name (Controls/ControlFactoryRows.cpp), so that no control header is included here.
const ControlFactoryRow* GetControlFactoryRows(uint32_t& count);
// The data tags.
const char* const* GetDataTags(uint32_t& count);
// Whether `name` is a data tag.
bool IsDataTag(const char* name, uint32_t length);
// The row whose tag is exactly `name`; null when there is none.
const ControlFactoryRow* FindControlFactoryRow(const char* name, uint32_t length);
// Creates and builds the control for the element; null for data tags and unknown names.
ControlBase* BuildControlFromElement(const XML::Element& element, ContextBase* context);
} // namespace KilnUI
