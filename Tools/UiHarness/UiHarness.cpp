#include "UiHarness/UiHarness.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Manager/UIManager.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace UiHarness
{
namespace
{
// Element names of the built controls, kept beside the tree (controls do not keep their tag).
struct Printer
{
    std::string out;

    void Line(const KilnUI::ControlBase& control, const std::string& tag, int depth)
    {
        char line[512];
        const ZhqVector2& at = control.GetAnchoredOffset();
        const ZhqVector2& size = control.GetSize();
        out.append(static_cast<size_t>(depth) * 2, ' ');
        std::snprintf(line, sizeof(line), "%.64s \"%.64s\" type=%u at=(%g,%g) size=(%g,%g) state=0x%x layout=0x%x\n",
                      tag.c_str(), control.GetID() ? control.GetID() : "",
                      unsigned(control.GetType()), double(at.x), double(at.y), double(size.x), double(size.y),
                      control.GetFlags(), control.GetLayoutFlags());
        out += line;
    }
};

std::string TagOf(const XML::Element& element)
{
    const char* name = nullptr;
    uint32_t length = 0;
    return element.GetNameString(name, length) ? std::string(name, length) : std::string();
}

// Walks the element tree beside the control tree: each built child matches the next element
// that builds a control (data tags and skipped rows have none), in order. Iterative, so deep
// trees print without deep recursion.
void Print(Printer& printer, const KilnUI::ControlBase& root, const std::vector<std::string>& tags)
{
    struct Item
    {
        const KilnUI::ControlBase* control;
        int depth;
    };
    std::vector<Item> stack;
    for (int32_t i = root.GetNumChildren(); i-- > 0;)
        stack.push_back(Item{root.GetChildAt(i), 0});
    size_t index = 0;
    while (!stack.empty())
    {
        const Item item = stack.back();
        stack.pop_back();
        printer.Line(*item.control, index < tags.size() ? tags[index] : std::string("?"), item.depth);
        ++index;
        for (int32_t i = item.control->GetNumChildren(); i-- > 0;)
            stack.push_back(Item{item.control->GetChildAt(i), item.depth + 1});
    }
}

// Tags of the elements that produce controls, in the same pre-order as Print.
void CollectTags(const XML::Element& element, std::vector<std::string>& tags, int depth)
{
    XML::Element child;
    for (bool more = element.GetFirstChild(child); more;)
    {
        const std::string tag = TagOf(child);
        if (tag == "ShowOnMouseOver" || tag == "HideOnMouseOver")
            CollectTags(child, tags, depth); // group members are children of the element's control
        else if (const KilnUI::ControlFactoryRow* row = KilnUI::FindControlFactoryRow(tag.c_str(), uint32_t(tag.size()));
                 row && row->create && depth < 1024)
        {
            tags.push_back(tag);
            CollectTags(child, tags, depth + 1);
        }
        XML::Element next;
        more = child.GetNextSibling(next);
        child = next;
    }
}
} // namespace

std::string Run(const char16_t* layoutPath, const Options& options)
{
    XMLSerialization::Document document;
    XML::Element root;
    if (!layoutPath || !document.LoadFile(layoutPath) || !document.GetRootElement(root))
        return "error: the layout cannot be read\n";

    auto manager = std::make_unique<KilnUI::KilnUI_UIManager>();
    KilnUI::KilnUI_UIManager* previous = KilnUI::KilnUI_UIManager::GetGlobal();
    KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
    manager->GetScreen().SetScreenSize(TZhqInt2{options.width, options.height}, options.scale);

    KilnUI::ControlBase* container = KilnUI::ControlBase::Create();
    std::string result;
    if (!container)
        result = "error: no memory for the container\n";
    else
    {
        const TZhqInt2 screen = manager->GetScreen().GetScreenSize();
        container->SetSizeVal(static_cast<float>(screen.i), static_cast<float>(screen.j));
        XML::Element child;
        for (bool more = root.GetFirstChild(child); more;)
        {
            if (KilnUI::ControlBase* control = manager->BuildControl(child, nullptr))
                container->AddChild(control);
            XML::Element next;
            more = child.GetNextSibling(next);
            child = next;
        }
        container->Initialize();
        if (options.resizeWidth > 0 && options.resizeHeight > 0)
        {
            manager->GetScreen().SetScreenSize(TZhqInt2{options.resizeWidth, options.resizeHeight},
                                               options.resizeScale);
            const TZhqInt2 resized = manager->GetScreen().GetScreenSize();
            container->SetSizeVal(static_cast<float>(resized.i), static_cast<float>(resized.j));
        }
        // Tags in pre-order of the elements that built something; the tree is printed in the
        // same order.
        std::vector<std::string> tags;
        CollectTags(root, tags, 0);
        Printer printer;
        Print(printer, *container, tags);
        result = printer.out;
        container->DestroyControl();
    }
    KilnUI::KilnUI_UIManager::SetGlobal(previous);
    return result;
}
} // namespace UiHarness
