/*
 * Converts keyboard and mouse gestures to the bindings-file text and back. Write puts the
 * modifiers down through WriteModifiers and then the key name or the button. Read splits the text
 * at each "+", collects modifiers, one key and one button in locals, and builds the gesture after
 * the last part. Both directions take their names from the key-name table, so a written key is
 * found again by exact match. The parser holds no state, so its calls need no order.
 */
#include "App/Input/KBMouseGestureParser.h"

#include "App/Input/InputGesture.h"
#include "App/Input/KeyNames.h"
#include "AppHost/HostEvent.h"

namespace App
{
namespace
{
// The trailing space belongs to the prefix: it is 6 characters long, so the button digit sits at
// index 6 of the part.
constexpr std::string_view kMousePrefix = "MOUSE ";

struct Modifiers
{
    bool control = false;
    bool shift = false;
    bool alt = false;
};

// Sets the modifier the key name stands for; false when it is no modifier.
bool ApplyModifier(int32_t index, Modifiers& modifiers)
{
    // The plain, left and right codes share one flag, so RCONTROL+T reads as CONTROL+T and is
    // written back with the plain name.
    switch (index)
    {
    case AppHost::KEY_SHIFT:
    case AppHost::KEY_LSHIFT:
    case AppHost::KEY_RSHIFT:
        modifiers.shift = true;
        return true;
    case AppHost::KEY_CONTROL:
    case AppHost::KEY_LCONTROL:
    case AppHost::KEY_RCONTROL:
        modifiers.control = true;
        return true;
    case AppHost::KEY_ALT:
    case AppHost::KEY_LALT:
    case AppHost::KEY_RALT:
        modifiers.alt = true;
        return true;
    default:
        return false;
    }
}

bool IsModifier(int32_t index)
{
    Modifiers ignored;
    return ApplyModifier(index, ignored);
}

void WriteModifiers(std::string& data, bool control, bool shift, bool alt)
{
    if (control)
        data += std::string(GetKeyName(AppHost::KEY_CONTROL)) + "+";
    if (shift)
        data += std::string(GetKeyName(AppHost::KEY_SHIFT)) + "+";
    if (alt)
        data += std::string(GetKeyName(AppHost::KEY_ALT)) + "+";
}
} // namespace

bool KBMouseGestureParser::CanWrite(const InputGesture* gesture) const
{
    return gesture && (gesture->GetKind() == KeyboardGesture::kKind || gesture->GetKind() == MouseGesture::kKind);
}

bool KBMouseGestureParser::CanRead(std::string_view type) const
{
    return type == kTypeName;
}

std::shared_ptr<InputGesture> KBMouseGestureParser::Read(std::string_view type, std::string_view data) const
{
    // An empty type is accepted here, although CanRead refuses it.
    if (!type.empty() && type != kTypeName)
        return nullptr;
    Modifiers modifiers;
    int32_t key = -1;
    int32_t button = -1;
    bool invalid = false;
    auto takeButton = [&](char c) {
        if (c < '0' || c > '9')
            invalid = true;
        else
            button = c - '0';
    };
    size_t start = 0;
    while (!invalid)
    {
        const size_t plus = data.find('+', start);
        const bool last = plus == std::string_view::npos;
        const std::string_view part = data.substr(start, last ? std::string_view::npos : plus - start);
        // As the last part, a bare "MOUSE " goes on to the key lookup, which knows no such name;
        // before a "+" it makes the whole text invalid.
        if (part.substr(0, kMousePrefix.size()) == kMousePrefix && (!last || part.size() >= kMousePrefix.size() + 1))
        {
            // Only the one character after "MOUSE " counts ("MOUSE 12" is button 1).
            if (part.size() > kMousePrefix.size())
                takeButton(part[kMousePrefix.size()]);
            else
                invalid = true;
        }
        else
        {
            const int32_t index = FindKeyName(part.data(), part.size());
            if (index >= 0 && index != kKeyNameCountIndex)
            {
                // A modifier in the last place is not applied and is no key either, so T+SHIFT
                // gives plain T and CONTROL alone gives nothing. Of several keys the first wins:
                // A+B gives A.
                if (last ? !IsModifier(index) : !ApplyModifier(index, modifiers))
                {
                    if (key < 0)
                        key = index;
                }
            }
        }
        if (last)
            break;
        start = plus + 1;
    }
    if (invalid)
        return nullptr;
    // A button beats a key wherever it stands: "MOUSE 3" followed by T is button 3.
    if (button >= 0)
        return std::make_shared<MouseGesture>(static_cast<uint8_t>(button), modifiers.control, modifiers.shift,
                                              modifiers.alt);
    if (key >= 0)
        return std::make_shared<KeyboardGesture>(key, modifiers.control, modifiers.shift, modifiers.alt);
    return nullptr;
}

bool KBMouseGestureParser::Write(const InputGesture* gesture, std::string& type, std::string& data) const
{
    if (!CanWrite(gesture))
        return false;
    type = kTypeName;
    data.clear();
    if (gesture->GetKind() == KeyboardGesture::kKind)
    {
        const auto* key = static_cast<const KeyboardGesture*>(gesture);
        const char* name = GetKeyName(key->GetKey());
        // By now type is set and data is empty, so callers must go by the result and not by the
        // texts.
        if (!name)
            return false;
        WriteModifiers(data, key->HasControl(), key->HasShift(), key->HasAlt());
        data += name;
    }
    else
    {
        const auto* mouse = static_cast<const MouseGesture*>(gesture);
        WriteModifiers(data, mouse->HasControl(), mouse->HasShift(), mouse->HasAlt());
        data += "MOUSE " + std::to_string(mouse->GetButton());
    }
    return true;
}
} // namespace App
