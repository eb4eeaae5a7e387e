#pragma once
// Stand-in: the storage API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class StorageAPI {};

} // namespace tamber
