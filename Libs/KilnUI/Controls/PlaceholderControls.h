#pragma once
// Placeholder control classes, replaced one by one by the real controls (text, buttons,
// layout, animation, graphs, media). Each has its type code and its own object cache, and
// reads only the base attributes. Stacks and scroll panels place their children like any
// plain parent until then.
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
#include "KilnUI/Controls/Placeholders.def"
#undef UI_PLACEHOLDER
} // namespace KilnUI
#include "KilnUI/Controls/DrawingPlaceholders.h"
