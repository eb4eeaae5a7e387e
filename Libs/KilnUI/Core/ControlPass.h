#pragma once
// Input, update, animation, sorting and drawing passes walk the control trees while script
// callbacks may destroy the very controls being walked. A pooled control destroyed while a
// pass runs is taken out of the tree and out of every list that reaches it at once (its
// parent, the manager's lists, the objects scripts may name, for it and its owned
// descendants), but it stays a whole object until the outermost pass ends; then it is
// destroyed and its memory goes back to its cache. A walk that is still inside it reads a
// live, detached object and stops at `IsDestroyPending`. Per thread: passes run on the thread
// that holds the UI.
#include <cstddef>

namespace KilnUI
{
class ControlBase;
class UIObjectCache;

class ControlPassScope
{
public:
    ControlPassScope();
    ~ControlPassScope();
    ControlPassScope(const ControlPassScope&) = delete;
    ControlPassScope& operator=(const ControlPassScope&) = delete;
};

// True when a pass runs: the control is destroyed and goes to `cache` (null: not pooled)
// when the outermost pass ends.
bool DeferDestroy(ControlBase* control, UIObjectCache* cache);
// Remembers a descendant that goes with a deferred control, so scripts and walks know it
// is gone before the end of the pass.
void NoteDestroyedWithParent(const ControlBase* control);
// Controls waiting for the end of the current pass (those destroyed, and their descendants).
size_t GetHeldBackCount();
// Whether the object was destroyed during the running pass (by address: a script's handle
// holds a bare address).
bool WasDestroyedInPass(const void* object);
} // namespace KilnUI
