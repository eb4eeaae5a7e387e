/*
 * Builds the table of default actions and brings a bindings store to its start-up state. The order
 * matters: actions are registered and bound first, since loading matches file entries against
 * registered identifiers, and the path and parser are set before Load and Save need them. The
 * defaults thus stay in force for whatever the file does not name.
 */
#include "App/Input/DefaultBindings.h"

#include "App/Input/AppInputListener.h"
#include "App/Input/InputGesture.h"
#include "App/Input/KBMouseGestureParser.h"
#include "AppHost/HostEvent.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

#include <string>

namespace App
{
namespace
{
constexpr DefaultAction kDefaultActions[] = {
#define APP_INPUT_ACTION(identifier, name, category, contexts, key)                                                    \
    {identifier, name, category, contexts, AppHost::KEY_##key},
#include "App/Input/DefaultActions.def"
#undef APP_INPUT_ACTION
};

// The keys that never act alone; CONTROL, SHIFT and ALT still count as modifiers.
constexpr int32_t kIgnoredKeys[] = {AppHost::KEY_ESCAPE, AppHost::KEY_CONTROL, AppHost::KEY_SHIFT,
                                    AppHost::KEY_ALT,    AppHost::KEY_LWIN,    AppHost::KEY_RWIN};

constexpr const char16_t* kLogName = u"Startup.log";
} // namespace

const DefaultAction* GetDefaultActions(uint32_t& count)
{
    count = static_cast<uint32_t>(sizeof kDefaultActions / sizeof kDefaultActions[0]);
    return kDefaultActions;
}

void RegisterDefaultActions(InputBindings& bindings)
{
    for (const DefaultAction& row : kDefaultActions)
    {
        // An empty name gives an empty description; RegisterAction then returns 0, and BindGesture
        // finds no action with that id, so the row has no effect.
        const std::string description = *row.name ? std::string(row.name) + "_HELP" : std::string();
        const int32_t id =
            bindings.RegisterAction(row.identifier, row.name, description.c_str(), row.category, row.contexts);
        // When two rows share a key and the same context mask, the later row takes the key from
        // the earlier one.
        bindings.BindGesture(id, 0, std::make_shared<KeyboardGesture>(row.key, false, false, false));
    }
}

InputBindings::LoadResult SetupInputBindings(InputBindings& bindings, std::u16string_view documentsFolder)
{
    RegisterDefaultActions(bindings);
    for (int32_t key : kIgnoredKeys)
        bindings.GetKeyStateTracker().SetIgnored(key, true);
    bindings.SetListener(std::make_unique<AppInputListener>());

    const std::u16string path = std::u16string(documentsFolder) + kInputSettingsName;
    const bool havePath = bindings.SetSettingsPath(path.c_str());
    bindings.AddParser(std::make_shared<KBMouseGestureParser>());
    if (!havePath)
    {
        // A cut name would be another file: the defaults apply and nothing is written.
        Platform::LogLinePrintf(
            kLogName, " Key bindings are neither loaded nor saved: the path %s is longer than %u characters.\r\n",
            Platform::Utf16ToUtf8(path).c_str(), InputBindings::kSettingsPathCapacity - 1);
        return InputBindings::LoadResult::NoFile;
    }
    const InputBindings::LoadResult result = bindings.Load();
    // Returning before Save matters here: Save would move the unusable file to its backup name and
    // write the defaults in its place.
    if (result == InputBindings::LoadResult::Unusable)
    {
        // The user's file keeps its bytes; the defaults apply for this run.
        Platform::LogLinePrintf(kLogName, " Key bindings file %s not used (%s); it is left as it is.\r\n",
                                Platform::Utf16ToUtf8(path).c_str(), bindings.GetLoadError().c_str());
        return result;
    }
    // Reached after NoFile as well as Loaded: the first creates the file from the defaults, the
    // second adds registered actions the file did not name.
    bindings.Save();
    return result;
}
} // namespace App
