#pragma once
// The animated cursor image: a flip book over the cursor's frames, which lie in one row of
// its texture, with the hot spot at the pointer.
#include "KilnUI/Manager/UIManager.h"

namespace KilnUI
{
class FlipAnim;

// Binds the entry's texture (the cursor table keeps its reference), sizes the flip book and
// its quad's texture region to one frame, moves it by the negative hot spot and sets its
// frames, rate and columns (a zero frame time shows the first frame only).
void SetUpCursorImage(const KilnUI_UIManager::CursorEntry& entry, FlipAnim& anim);
// Releases the renderer textures of the entry's image, when it has any, and clears the entry's
// link to it; the image record itself stays with whoever filled the entry. The UI manager does
// this for every entry when it goes.
void ReleaseCursorImage(KilnUI_UIManager::CursorEntry& entry);
} // namespace KilnUI
