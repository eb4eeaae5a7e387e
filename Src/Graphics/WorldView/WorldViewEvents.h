#pragma once
// The world view's game-event listeners, subscribed for each game by Create and removed by
// Shutdown (WorldViewEventList.def is the list, in subscription order).
#include <cstdint>

void WorldView_SubscribeEvents();
void WorldView_UnsubscribeEvents();
// The listeners in the list, and how many the last subscription added.
uint32_t WorldView_GetEventListenerCount();
uint32_t WorldView_GetSubscribedEventListeners();
