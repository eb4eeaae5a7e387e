#pragma once
// Stand-in: the sibling applications API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class Application {};

} // namespace tamber
