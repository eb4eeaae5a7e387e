#pragma once
// The world view's wonder sequences: seven to a block; appending move-constructs, removing
// moves the last sequence into the freed slot, each with every resource it owns.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"
#include "Types/BlockList.h"

namespace WonderMovies
{
using WonderMovieList = Types::BlockList<WonderMovie, 7>;
} // namespace WonderMovies
