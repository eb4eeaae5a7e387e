#pragma once
// Stand-in: the application authentication API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class OAuth {};

} // namespace tamber
