// The tutorial manager's Lua type ("UITutorialManager" in every context) and the tutorial
// control's, which adds nothing to the control base's methods.
#include "KilnUI/Controls/TutorialControl.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/TutorialManager.h"

namespace KilnUI
{
namespace
{
using VoidControl = void (TutorialManager::*)(ControlBase*);
using VoidVoid = void (TutorialManager::*)();
using VoidTextUIntBool = void (TutorialManager::*)(const char*, uint32_t, bool);
using VoidBool = void (TutorialManager::*)(bool);
using UIntTextConst = uint32_t (TutorialManager::*)(const char*) const;
using VoidTextBool = void (TutorialManager::*)(const char*, bool);
using BoolVoid = bool (TutorialManager::*)();
// The Lua name and the member are separate columns here, so a script name can differ from the C++
// one.
#define TUTORIAL_METHOD(luaName, member, kind, constness)                                                              \
    KILN_TYPE_ROW(TutorialManager, luaName, member, kind, constness)
#include "KilnUI/Lua/TutorialManager.methods.def"
#undef TUTORIAL_METHOD
} // namespace

// Registers two types, each behind its own check. The control comes first because the early return
// below would otherwise skip it.
void RegisterTutorialManagerLuaType()
{
    using Control = TypeExposures::ExposedClass<TutorialControl>;
    // Nothing here adds entries to the control type, so its count stays 0 by this function and a
    // repeated call sets the same name and base again.
    if (Control::GetTypeDescriptor().m_uNumEntries == 0)
    {
        Control::SetName("TutorialControl");
        // The base link is what gives scripts the ControlBase methods on a tutorial control.
        Control::SetBase<ControlBase>();
    }
    using Exposed = TypeExposures::ExposedClass<TutorialManager>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Stops a second call from appending the manager's rows twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("TutorialManager");
#define TUTORIAL_METHOD(luaName, member, kind, constness)                                                              \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#include "KilnUI/Lua/TutorialManager.methods.def"
#undef TUTORIAL_METHOD
}
} // namespace KilnUI
