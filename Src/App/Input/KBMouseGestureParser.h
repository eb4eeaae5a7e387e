#pragma once
// The keyboard-and-mouse parser, type "KBMouse". Its data text names the set modifiers, each
// followed by "+", in the order control, shift, alt, then the key's name or "MOUSE <n>":
// "LOC_OPTIONS_KEY_CONTROL+LOC_OPTIONS_KEY_SHIFT+LOC_OPTIONS_KEY_F5", "LOC_OPTIONS_KEY_ALT+MOUSE 3".
#include "App/Input/InputGestureParser.h"

namespace App
{
class KBMouseGestureParser final : public InputGestureParser
{
public:
    static constexpr const char* kTypeName = "KBMouse";

    bool CanWrite(const InputGesture* gesture) const override;
    bool CanRead(std::string_view type) const override;
    std::shared_ptr<InputGesture> Read(std::string_view type, std::string_view data) const override;
    bool Write(const InputGesture* gesture, std::string& type, std::string& data) const override;
};
} // namespace App
