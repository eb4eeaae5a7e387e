#pragma once
// Stand-in for the tutorial manager, replaced by the UI managers work: it records its state.
// The real contexts and the text control come with this header.
#include <cstdint>
#include <string>

#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class TutorialManager
{
public:
    void SetState(int32_t state);
    int32_t GetState() const { return m_iState; }
    // Set while the input walk is inside a highlighted control's subtree.
    bool insideHighlight = false;
    // Takes no input yet.
    bool ProcessInput(const InputStruct& input)
    {
        (void)input;
        return false;
    }

private:
    int32_t m_iState = 0;
};
} // namespace KilnUI
