#pragma once
// "Tutorial": a hint panel that answers to tags (its "TriggerBy" list and its ID, or the
// nearest ancestor's ID). It registers with the tutorial manager when initialised, starts
// hidden unless "AlwaysShow", and is shown and hidden by tag from scripts.
#include <string>
#include <vector>

#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class TutorialControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 30;
    static constexpr uint32_t TUTORIAL_REGISTERED = 0x10000;
    static constexpr uint32_t ALWAYS_SHOW = 0x20000;

    // An object from the class's cache, null when no memory is left.
    static TutorialControl* Create();
    // The control when it is a tutorial control, null otherwise.
    static TutorialControl* Cast(ControlBase* control);
    TutorialControl();
    ~TutorialControl() override;
    void DestroyControl() override;
    void ExposeSelf(Lua::Table& table) override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    uint32_t GetMemSize() override;

    std::vector<std::string>& GetTags() { return m_Tags; }
    bool HasTag(const char* name) const;

private:
    std::vector<std::string> m_Tags;
};
} // namespace KilnUI
