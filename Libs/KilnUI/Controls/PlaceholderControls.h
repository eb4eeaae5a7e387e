#pragma once
// Placeholder control classes, replaced one by one by the real controls (text, buttons,
// layout, animation, graphs, media). Each has its type code and its own object cache, and
// reads only the base attributes.
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
#define UI_PLACEHOLDER(Class, Cache, Code)                                                                    \
    class Class : public ControlBase                                                                         \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr uint8_t kTypeCode = Code;                                                           \
        /* An object from the class's cache, null when no memory is left. */                                 \
        static Class* Create();                                                                              \
        Class();                                                                                             \
        void DestroyControl() override;                                                                      \
    };
// The edit box as keyboard focus: virtual so a test can record what reaches it.
#define UI_PLACEHOLDER_EDIT(Class, Cache, Code)                                                               \
    class Class : public ControlBase                                                                         \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr uint8_t kTypeCode = Code;                                                           \
        static Class* Create();                                                                              \
        Class();                                                                                             \
        void DestroyControl() override;                                                                      \
        /* True when the edit box takes the character or key. */                                            \
        virtual bool HandleCharacter(uint16_t character);                                                    \
        virtual bool HandleKeyDown(int32_t keyCode, bool alreadyDown);                                       \
        virtual bool HandleKeyUp(int32_t keyCode);                                                           \
    };
#include "KilnUI/Controls/Placeholders.def"
#undef UI_PLACEHOLDER_EDIT
#undef UI_PLACEHOLDER
} // namespace KilnUI
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxButtonControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Controls/Meter/MeterControl.h"
#include "KilnUI/Controls/Drag/DragControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
