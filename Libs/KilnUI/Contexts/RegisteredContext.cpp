// Stand-in contexts whose controls are registered by name and kind (see the header).
#include "KilnUI/Contexts/RegisteredContext.h"

#include "Platform/StandInTrace.h"

#include <algorithm>
#include <cstring>

namespace KilnUI
{
namespace
{
// What to build for one layout. Contexts copy these values into their own controls, so the entry
// is not needed after Create.
struct Registration
{
    std::string layout;
    std::string name;
    RegisteredControl::Kind kind;
    float width;
    float height;
};

// State shared by all contexts. The pointers in live and modal own nothing: each context owns its
// controls, and Destroy must remove both kinds of pointer. The newest entry is at the back of each
// list.
struct Registry
{
    std::vector<Registration> registrations;
    std::vector<RegisteredContext*> live;
    std::vector<RegisteredControl*> modal;
};

// Made on the first call and never deleted, so code running during static destruction can still
// reach it.
Registry& GetRegistry()
{
    static Registry* registry = new Registry; // used until the process ends
    return *registry;
}

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("RegisteredContext", what.c_str());
}
} // namespace

RegisteredControl::RegisteredControl(std::string name, Kind kind, float width, float height)
    : m_Name(std::move(name)), m_Kind(kind), m_fWidth(width), m_fHeight(height)
{
}

// The pointer refers into a vector: another CreateDataSet may move the sets and DeleteAllDataSets
// removes them, so do not keep it across either. A repeated name adds a second set, and
// FindDataSet returns the first.
RegisteredControl::DataSet* RegisteredControl::CreateDataSet(const char* name)
{
    m_DataSets.push_back(DataSet{name ? name : "", {}});
    return &m_DataSets.back();
}

RegisteredControl::DataSet* RegisteredControl::FindDataSet(const char* name)
{
    for (DataSet& set : m_DataSets)
        if (name && set.name == name)
            return &set;
    return nullptr;
}

void RegisteredControl::Press() const
{
    // Copied first: the handler may free this control.
    const PressHandler handler = m_pPress;
    // Has to stay the last step, with no member read after the handler returns.
    if (handler)
        handler();
}

void RegisteredContext::Register(const char* layout, const char* name, RegisteredControl::Kind kind,
                                 float width, float height)
{
    if (!layout || !name)
        return;
    GetRegistry().registrations.push_back(Registration{layout, name, kind, width, height});
}

void RegisteredContext::ClearRegistrations()
{
    GetRegistry().registrations.clear();
}

// Controls are created in registration order, which decides what LookUp finds when a name was
// registered twice.
RegisteredContext* RegisteredContext::Create(const char* layout)
{
    Registry& registry = GetRegistry();
    auto* context = new RegisteredContext(layout ? layout : "");
    for (const Registration& entry : registry.registrations)
        if (entry.layout == context->m_Layout)
            context->m_Controls.push_back(
                new RegisteredControl(entry.name, entry.kind, entry.width, entry.height));
    registry.live.push_back(context);
    Trace("Create " + context->m_Layout);
    return context;
}

void RegisteredContext::Destroy(RegisteredContext* context)
{
    if (!context)
        return;
    Registry& registry = GetRegistry();
    for (RegisteredControl* control : context->m_Controls)
    {
        // Erases every occurrence, since a control can be pushed more than once, and does so
        // before the delete to leave no dangling pointer on the stack.
        std::erase(registry.modal, control);
        delete control;
    }
    std::erase(registry.live, context);
    Trace("Destroy " + context->m_Layout);
    delete context;
}

RegisteredContext* RegisteredContext::FindLive(const char* layout)
{
    Registry& registry = GetRegistry();
    // Walks from the back, so the latest of several contexts for one layout wins.
    for (auto it = registry.live.rbegin(); it != registry.live.rend(); ++it)
        if (layout && (*it)->m_Layout == layout)
            return *it;
    return nullptr;
}

// The first control with the name settles the result. If "Score" is registered as Text and then as
// Graph, asking for the Graph returns null.
RegisteredControl* RegisteredContext::LookUp(const char* name, RegisteredControl::Kind kind)
{
    for (RegisteredControl* control : m_Controls)
        if (name && control->GetName() == name)
            return control->GetKind() == kind ? control : nullptr;
    return nullptr;
}

// The flag only appears in the trace; it is not stored.
void RegisteredContext::PushModal(RegisteredControl* control, bool flag)
{
    if (!control)
        return;
    GetRegistry().modal.push_back(control);
    Trace("PushModal " + control->GetName() + (flag ? " 1" : " 0"));
}

// Removes the control's topmost entry even when others lie above it. Null finds nothing because
// PushModal never stores it, so GetName below is not reached.
void RegisteredContext::PopModal(RegisteredControl* control)
{
    std::vector<RegisteredControl*>& modal = GetRegistry().modal;
    const auto it = std::find(modal.rbegin(), modal.rend(), control);
    if (it == modal.rend())
        return;
    // A reverse iterator's base lies one past its element, hence the step first. With A, B, A on
    // the stack, popping A erases index 2 and leaves A, B.
    modal.erase(std::next(it).base());
    Trace("PopModal " + control->GetName());
}

bool RegisteredContext::IsModal(const RegisteredControl* control)
{
    const std::vector<RegisteredControl*>& modal = GetRegistry().modal;
    return control && std::find(modal.begin(), modal.end(), control) != modal.end();
}

size_t RegisteredContext::GetModalDepth()
{
    return GetRegistry().modal.size();
}
} // namespace KilnUI
