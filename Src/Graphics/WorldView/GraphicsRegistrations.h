#pragma once
// The graphics modules' entries in other subsystems' tables: the application's network
// messages (NetApplicationMessageCreators, which the application installs first) with the
// message factory. Called by the application's start-up, before the game view loads; once it
// has registered them, a second call adds nothing.
void Graphics_RegisterStartupEntries();
