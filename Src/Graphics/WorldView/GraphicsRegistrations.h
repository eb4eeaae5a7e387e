#pragma once
// The graphics modules' entries in other subsystems' tables: the application's network
// messages with the message factory. Called once by
// the application's start-up, before the game view loads; a second call adds nothing.
void Graphics_RegisterStartupEntries();
