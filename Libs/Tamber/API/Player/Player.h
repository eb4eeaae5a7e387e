#pragma once
// Stand-in: the player-ids API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class Player {};

} // namespace tamber
