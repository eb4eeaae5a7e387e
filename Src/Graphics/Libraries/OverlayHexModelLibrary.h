#pragma once
// The hex models of the overlay system's hex-model consumer: plain model entries from the
// library's own pool.
#include "Graphics/Libraries/ModelLibrary.h"

class OverlayModelLibrary final : public ModelLibrary
{
public:
    explicit OverlayModelLibrary(const char* name = "OverlayHexModels") : ModelLibrary(name) {}
};
