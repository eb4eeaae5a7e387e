#pragma once
// The SDK's two singleton patterns. Static singletons are function-local statics, built on
// first use (thread-safe) and destroyed at exit. Heap singletons are the service APIs: made
// through the SDK's memory functions on first use and destroyed on purpose at shutdown; a
// creation that finds no memory leaves the instance null, so the next use tries again.
#include <atomic>
#include <new>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Memory.h"

namespace tamber {

template <typename T> class StaticSingleton {
public:
    virtual ~StaticSingleton() = default;

    static T& GetInstance()
    {
        static T instance;
        return instance;
    }
};

template <typename T> class HeapSingleton {
public:
    // The instance, made when there is none yet; null only when no memory could be had.
    static T* getInstance()
    {
        T* instance = m_instance.load(std::memory_order_acquire);
        return instance != nullptr ? instance : createOnce();
    }

    static T* CreateInstance()
    {
        if (m_instance.load(std::memory_order_acquire) != nullptr)
            Asserter::fail("!m_instance", 0, "", "%s", "");
        return createOnce();
    }

    static void destroyInstance()
    {
        ScopedLock hold(lock());
        T* instance = m_instance.exchange(nullptr, std::memory_order_acq_rel);
        if (instance == nullptr)
            return;
        publishFacesOf(nullptr);
        instance->~T();
        freeMemory(instance);
    }

    // The instance without making one.
    static T* peekInstance() { return m_instance.load(std::memory_order_acquire); }
    // Constant-initialised on first use: usable from the first call on.
    static CriticalSection& lock()
    {
        static CriticalSection section;
        return section;
    }

private:
    // Threads that met no instance queue on the lock; the first makes it and the others,
    // checking again under the lock, take that one.
    static T* createOnce()
    {
        ScopedLock hold(lock());
        if (T* existing = m_instance.load(std::memory_order_acquire))
            return existing;
        void* block = allocateWithRetry(sizeof(T));
        if (block == nullptr)
            return nullptr;
        T* made = new (block) T();
        m_instance.store(made, std::memory_order_release);
        publishFacesOf(made);
        return made;
    }

    // An API that a lower row reaches through a face (Framework/PublishedFace.h) publishes the
    // face with its instance and withdraws it with it, so the face is null exactly when
    // peekInstance is.
    static void publishFacesOf(T* instance)
    {
        if constexpr (requires { T::publishFaces(instance); })
            T::publishFaces(instance);
    }

    static inline constinit std::atomic<T*> m_instance{nullptr};
};

} // namespace tamber
