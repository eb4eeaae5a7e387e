#pragma once
// The application's set-up of its input bindings: the default hot-key actions with their
// keys, the keys that never act alone, the event listener, the bindings file beside the
// options files, and the keyboard-and-mouse parser; then the user's file is loaded and
// written back, unless it could not be read.
#include "App/Input/InputBindings.h"

#include <string_view>

namespace App
{
struct DefaultAction
{
    const char* identifier;
    const char* name;
    const char* category;
    uint64_t contexts;
    int32_t key;
};

// The rows of DefaultActions.def, in order (the text-less rows included).
const DefaultAction* GetDefaultActions(uint32_t& count);

constexpr const char16_t* kInputSettingsName = u"/InputSettings.json";

// Registers the default actions (text-less rows are offered and refused) and binds each
// default key into slot 0.
void RegisterDefaultActions(InputBindings& bindings);

// Everything the start-up does with the bindings, for the documents folder given. Returns
// what the load found; an unusable file or a path that does not fit is logged once to
// "Startup.log", and the file is then not written.
InputBindings::LoadResult SetupInputBindings(InputBindings& bindings, std::u16string_view documentsFolder);
} // namespace App
