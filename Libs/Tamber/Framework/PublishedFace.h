#pragma once
// How a lower row reaches an API of a higher one without including it: the API derives from a
// face declared here in the framework (or in the row that uses it) and publishes it while its
// singleton instance exists (HeapSingleton calls T::publishFaces). The lower row peeks the face
// as it peeked the instance: it never makes the API.
#include <atomic>

namespace tamber {

template <typename Face> class PublishedFace {
public:
    // The published face, or null while its API does not exist.
    static Face* peek() { return s_current.load(std::memory_order_acquire); }
    static void publish(Face* face) { s_current.store(face, std::memory_order_release); }

protected:
    ~PublishedFace() = default;

private:
    static inline constinit std::atomic<Face*> s_current{nullptr};
};

} // namespace tamber
