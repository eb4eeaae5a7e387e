#include "Graphics/Libraries/OverlayHexModelLibrary.h"

// Every operation is the model library's; the class gives the consumer its own pool and name.
