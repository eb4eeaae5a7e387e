#pragma once
// The world view's game-event handlers, subscribed for each game by Create and removed by
// Shutdown. The handlers come with the event-handling work; until then both are empty.
void WorldView_SubscribeEvents();
void WorldView_UnsubscribeEvents();
