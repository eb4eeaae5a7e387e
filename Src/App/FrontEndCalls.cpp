/*
 * Binds each front-end call to the running application; the lambdas hold it by reference, so it
 * must outlive them.
 */
#include "App/FrontEndCalls.h"

#include "App/Vlq6App.h"

namespace App
{
FrontEndCalls FrontEndCallsOf(Vlq6App& app)
{
    FrontEndCalls calls;
    calls.goToMainMenu = [&app] { app.GoToMainMenu(); };
    calls.saveAppOptions = [&app] { return app.SaveAppOptions(); };
    calls.requestQuit = [&app] { app.RequestQuit(); };
    calls.applyUserOptions = [&app] { app.ApplyUserOptions(); };
    calls.appOption = [&app](const char* section, const char* key) {
        // Section and key names become ids on each call.
        return app.GetAppOptions().GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
    };
    return calls;
}
} // namespace App
