#pragma once
// Stand-in: the news API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class News {};

} // namespace tamber
