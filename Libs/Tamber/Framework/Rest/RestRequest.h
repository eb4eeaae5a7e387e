#pragma once
// Stand-in: the REST request machinery, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class RestRequest {};

} // namespace tamber
