#pragma once
// Stand-in: the service strings API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class Strings {};

} // namespace tamber
