#pragma once
// The discovery client's two small state machines: the network state (-1 never started, 0
// stopped, 1 started) and the application's networking switch (0 on, -1 off). A change calls
// leave (old), stores the new state, then transition (old, new); setting the current state
// again does nothing. The state is read on every thread, so it is atomic.
#include <atomic>
#include <cstdint>

namespace tamber {

enum _NetworkState : int32_t { kNetworkNeverStarted = -1, kNetworkStopped = 0, kNetworkStarted = 1 };
enum _UserNetworkRequest : int32_t { kNetworkSwitchOff = -1, kNetworkSwitchOn = 0 };

template <typename State> class FSM {
public:
    explicit FSM(int32_t initial) : m_state(initial) {}
    virtual ~FSM() = default;
    FSM(const FSM&) = delete;
    FSM& operator=(const FSM&) = delete;

    virtual void transition(int32_t oldState, int32_t newState) { (void)oldState, (void)newState; }
    virtual void update(int32_t state) { (void)state; }
    virtual void leave(int32_t oldState) { (void)oldState; }

    // Runs the change with its actions.
    void setState(int32_t newState)
    {
        const int32_t old = m_state.load();
        if (old == newState)
            return;
        leave(old);
        m_state.store(newState);
        transition(old, newState);
    }
    int32_t load() const { return m_state.load(); }
    operator int32_t() const { return m_state.load(); }
    // Places a state without actions: the first network start does, and tests set up a state.
    FSM& operator=(int32_t state)
    {
        m_state.store(state);
        return *this;
    }

private:
    std::atomic<int32_t> m_state;
};

// 0 to 1 runs a discovery of up to three attempts; 1 to 0 announces the services offline;
// nothing leaves the never-started state by an action (the first start runs its own loop).
class NetworkStateFSM : public FSM<_NetworkState> {
public:
    NetworkStateFSM() : FSM(kNetworkNeverStarted) {}
    using FSM::operator=;
    void transition(int32_t oldState, int32_t newState) override;
};

class UserNetworkRequestFSM : public FSM<_UserNetworkRequest> {
public:
    UserNetworkRequestFSM() : FSM(kNetworkSwitchOff) {}
    using FSM::operator=;
};

} // namespace tamber
