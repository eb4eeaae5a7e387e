/*
 * Run loads a layout document, builds its controls under a screen-sized container while a
 * temporary UI manager is the global one, and returns text describing them. The tag names come
 * from a separate walk over the elements, which CollectTags and Print match to the controls by
 * position alone, so both must visit in the same pre-order. The tree is printed first, then the
 * updated frames, then one drawing into a command stream, so the draws show the state after the
 * last update. Shared cleanup then shuts the manager down, destroys the stream and puts the
 * previous global manager back.
 */
#include "UiHarness/UiHarness.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "KilnUI/Controls/Button/RadioButtonControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Manager/UIManager.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstring>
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
        // The precision limits on the tag and ID keep the text well below 512 characters, so it is
        // not cut and its last character is the newline that the button branch below removes.
        std::snprintf(line, sizeof(line), "%.64s \"%.64s\" type=%u at=(%g,%g) size=(%g,%g) state=0x%x layout=0x%x\n",
                      tag.c_str(), control.GetID() ? control.GetID() : "", unsigned(control.GetType()), double(at.x),
                      double(at.y), double(size.x), double(size.y), control.GetFlags(), control.GetLayoutFlags());
        out += line;
        // Buttons add their visual state (and check boxes their check) on the same line.
        auto* button = KilnUI::ButtonControlBase::Cast(const_cast<KilnUI::ControlBase*>(&control));
        // Controls that are not buttons are finished here, with their newline in place. For
        // buttons the newline is taken off, the extra fields are added and a new one closes the
        // line.
        if (!button)
            return;
        out.pop_back();
        std::snprintf(line, sizeof(line), " vis=%d", int(button->GetVisState()));
        out += line;
        // The type code picks the cast. Radio buttons are read through CheckBoxControl too, which
        // holds only while their class derives from it.
        if (control.GetType() == KilnUI::CheckBoxControl::kTypeCode ||
            control.GetType() == KilnUI::RadioButtonControl::kTypeCode)
            out += static_cast<KilnUI::CheckBoxControl*>(button)->IsChecked() ? " checked" : " unchecked";
        out += '\n';
    }
};

std::string TagOf(const XML::Element& element)
{
    // The name is copied by its length, so it needs no terminator. An element without a name gives
    // an empty string.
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
    // Children are pushed last to first so that the first is popped first. With children A
    // (holding A1) and B, the stack takes B then A, A is printed and pushes A1, and the output
    // order is A, A1, B. The root is not printed, as it has no element of its own.
    std::vector<Item> stack;
    for (int32_t i = root.GetNumChildren(); i-- > 0;)
        stack.push_back(Item{root.GetChildAt(i), 0});
    size_t index = 0;
    while (!stack.empty())
    {
        const Item item = stack.back();
        stack.pop_back();
        // The index advances once per printed control, whatever its depth. If controls outnumber
        // the tags, the rest print "?" instead of reading past the end.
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
        // A group element adds no tag itself and passes the depth on unchanged, since its members
        // hang directly under the surrounding control.
        if (tag == "ShowOnMouseOver" || tag == "HideOnMouseOver")
            CollectTags(child, tags, depth); // group members are children of the element's control
        else if (const KilnUI::ControlFactoryRow* row =
                     KilnUI::FindControlFactoryRow(tag.c_str(), uint32_t(tag.size()));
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
// Reads one 32-bit word of the draw's constants as a float, or 0 when the block is null or too
// short. Word 3 covers bytes 12 to 15, so it needs a constantSize of at least 16. The memcpy
// avoids any need for alignment.
float RecordFloat(const Graphics::DrawRecord& draw, uint32_t word)
{
    float value = 0.0f;
    if (draw.constants && (word + 1) * 4 <= draw.constantSize)
        std::memcpy(&value, draw.constants + word * 4, 4);
    return value;
}

// The frame's submitted sets of the stream and the draws its node holds.
void PrintDraws(std::string& out, Graphics::CommandStream* stream)
{
    char line[512];
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    const Graphics::CommandStreamNode* node = stream->GetNode();
    const auto* device = static_cast<const Graphics::CommandStreamD3D12*>(stream);
    for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
    {
        // The submission list can hold entries of other streams; only those of this stream that
        // carry a set are printed.
        if (entries[i].stream != stream || !entries[i].set)
            continue;
        const Graphics::CommandSet& set = *entries[i].set;
        const uint32_t draws = node ? node->GetDrawCount() : 0;
        std::snprintf(line, sizeof(line), "set \"%.63s\" template=%u targets=%u view=%u draws=%u\n",
                      set.name ? set.name : "", unsigned(set.surface.pipelineTemplate),
                      unsigned(set.surface.targetCount), unsigned(set.surface.targets[0]), draws);
        out += line;
        for (uint32_t d = 0; d < draws; ++d)
        {
            const Graphics::DrawRecord& draw = node->GetDraws()[d];
            std::string textures;
            // With this bit set, the remaining bits are an index into the stream's own state
            // records. Without it no record is looked up and the texture list prints empty.
            if (draw.state & Graphics::kStreamStateBit)
            {
                const Graphics::DrawState& state = device->GetStateRecords()[draw.state & ~Graphics::kStreamStateBit];
                // The list ends at the first zero handle or after 31 entries: handles 5, 9, 0
                // print as "5,9".
                for (uint32_t t = 0; t < 31 && state.textures[t]; ++t)
                    textures += (t ? "," : "") + std::to_string(state.textures[t]);
            }
            namespace W = KilnUI::QuadWord;
            std::snprintf(line, sizeof(line),
                          "  draw shader=%u variant=%u state=0x%x textures=[%s] size=(%g,%g) at=(%g,%g) opacity=%g\n",
                          unsigned(draw.shaderSet), unsigned(draw.method), draw.state, textures.c_str(),
                          double(RecordFloat(draw, W::kSize)), double(RecordFloat(draw, W::kSize + 1)),
                          double(RecordFloat(draw, W::kPosition)), double(RecordFloat(draw, W::kPosition + 1)),
                          double(RecordFloat(draw, W::kOpacity)));
            out += line;
        }
    }
}

// The IDs' anchored offsets and alphas after a frame, in pre-order.
void PrintFrame(std::string& out, const KilnUI::ControlBase& root, int32_t frame)
{
    // Unlike Print, this walk includes the root, though it gets a line only if it has an ID.
    std::vector<const KilnUI::ControlBase*> stack{&root};
    while (!stack.empty())
    {
        const KilnUI::ControlBase* control = stack.back();
        stack.pop_back();
        // Controls with a null or empty ID print nothing, but their children are still visited.
        if (control->GetID() && *control->GetID())
        {
            char line[256];
            const ZhqVector2& at = control->GetAnchoredOffset();
            std::snprintf(line, sizeof(line), "frame %d \"%.64s\" at=(%g,%g) alpha=%g\n", int(frame), control->GetID(),
                          double(at.x), double(at.y), double(control->GetAlpha()));
            out += line;
        }
        for (int32_t i = control->GetNumChildren(); i-- > 0;)
            stack.push_back(control->GetChildAt(i));
    }
}

// Fixed capacities for a single drawing of one layout. Run tests the result for null and is
// responsible for destroying it.
Graphics::CommandStream* MakeHarnessStream()
{
    Graphics::CommandStreamDesc desc{};
    desc.nodeDraws = 16384;
    desc.nodeConstantBudget = 4u * 1024 * 1024;
    desc.commandSets = 4;
    desc.stateRecords = 1024;
    return Graphics::CommandStream::Create(desc, 0);
}
} // namespace

std::string Run(const char16_t* layoutPath, const Options& options)
{
    XMLSerialization::Document document;
    XML::Element root;
    // A null path is rejected before LoadFile sees it. Failing here is simple because the global
    // manager has not been replaced yet.
    if (!layoutPath || !document.LoadFile(layoutPath) || !document.GetRootElement(root))
        return "error: the layout cannot be read\n";

    auto manager = std::make_unique<KilnUI::KilnUI_UIManager>();
    // Remembered because each return from here on must put it back.
    KilnUI::KilnUI_UIManager* previous = KilnUI::KilnUI_UIManager::GetGlobal();
    KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
    manager->GetScreen().SetScreenSize(TZhqInt2{options.width, options.height}, options.scale);
    if (!options.stylesPath.empty())
        manager->GetStyles().LoadStyleDoc(options.stylesPath.c_str());
    Graphics::CommandStream* stream = nullptr;
    if (options.draws)
    {
        Graphics::EndCommandFrame();
        stream = MakeHarnessStream();
        KilnUI::StartupDesc desc;
        // The slot filled here and defaultLayer must name the same index.
        desc.layers[1].name = "Default";
        desc.layers[1].stream = stream;
        desc.defaultLayer = 1;
        // Negative sizes become 0 first; a plain cast would turn -1 into 4294967295.
        desc.screenWidth = uint32_t(options.width > 0 ? options.width : 0);
        desc.screenHeight = uint32_t(options.height > 0 ? options.height : 0);
        desc.pixelScale = options.scale;
        if (!stream || !manager->Initialize(desc))
        {
            // This early return skips the shared cleanup, so it undoes the work itself. The stream
            // may be the piece that failed, hence the null test.
            KilnUI::KilnUI_UIManager::SetGlobal(previous);
            if (stream)
                Graphics::CommandStream::Destroy(stream);
            return "error: the drawing pieces cannot start\n";
        }
    }

    KilnUI::ControlBase* container = KilnUI::ControlBase::Create();
    std::string result;
    // No return here: the stream and manager still have to go through the cleanup at the end.
    if (!container)
        result = "error: no memory for the container\n";
    else
    {
        const TZhqInt2 screen = manager->GetScreen().GetScreenSize();
        container->SetSizeVal(static_cast<float>(screen.i), static_cast<float>(screen.j));
        XML::Element child;
        for (bool more = root.GetFirstChild(child); more;)
        {
            // Elements that build no control are skipped, just as CollectTags skips their tags.
            if (KilnUI::ControlBase* control = manager->BuildControl(child, nullptr))
                container->AddChild(control);
            // The sibling goes into a separate element so that child is not overwritten while it
            // is being asked for it.
            XML::Element next;
            more = child.GetNextSibling(next);
            child = next;
        }
        container->Initialize();
        // Applied after Initialize, so the printed tree shows how a finished layout reacts to a
        // new screen size. Both dimensions must be positive, otherwise the step is skipped.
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
        // Taken before the first Update, so these lines show the controls before any frame has
        // run.
        result = printer.out;
        // Frames count from 1: 70 frames with printEvery 30 print frames 30 and 60. Testing
        // printEvery first keeps a zero out of the modulo.
        for (int32_t frame = 1; frame <= options.frames; ++frame)
        {
            container->Update(options.frameTime);
            if (options.printEvery > 0 && frame % options.printEvery == 0)
                PrintFrame(result, *container, frame);
        }
        if (stream)
        {
            // The buffers are obtained from the manager, so drawing comes before its Shutdown.
            // PrintDraws reads the stream's node and the submission list, so it runs before the
            // frame is ended and the stream destroyed.
            KilnUI::DirectRenderData data;
            data.stream = stream;
            data.views[0] = 1;
            data.resources[0] = manager->GetFrameConstantsBuffer();
            data.resources[2] = manager->GetScreenMatrixBuffer();
            manager->DirectRenderControl(container, data);
            PrintDraws(result, stream);
        }
        container->DestroyControl();
        // The error goes in front, so a caller that tests how the text starts sees a failure,
        // while the printed tree stays available after it.
        if (manager->GetStyles().GetNumLoops() > 0)
            result = "error: the layout's styles loop (see UserInterface.log)\n" + result;
    }
    if (stream)
    {
        // The manager was given this stream as a layer, so it shuts down before the stream is
        // destroyed.
        manager->Shutdown();
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
    }
    // The manager is freed when this function returns, so the global must stop pointing at it
    // first.
    KilnUI::KilnUI_UIManager::SetGlobal(previous);
    return result;
}
} // namespace UiHarness
