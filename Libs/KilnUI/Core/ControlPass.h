#pragma once
// Input, update and drawing passes walk the control trees while script callbacks may destroy
// the very controls being walked. While a pass runs, destroyed pooled controls keep their
// memory (destroyed state: flags cleared, no child list) and go back to their caches when the
// outermost pass ends, so a walk that reads a control after a callback never reads a recycled
// one. Per thread: passes run on the thread that holds the UI.
#include <cstddef>

namespace KilnUI
{
class UIObjectCache;

class ControlPassScope
{
public:
    ControlPassScope();
    ~ControlPassScope();
    ControlPassScope(const ControlPassScope&) = delete;
    ControlPassScope& operator=(const ControlPassScope&) = delete;
};

// True when a pass runs: the object waits and goes to `cache` when the outermost pass ends.
bool HoldBackDestroyed(void* object, UIObjectCache& cache);
// Objects waiting for the end of the current pass.
size_t GetHeldBackCount();
// Whether the object was destroyed during the running pass. Tested by address only: a walk
// asks it before it reads a control again after a call out.
bool WasDestroyedInPass(const void* object);
} // namespace KilnUI
