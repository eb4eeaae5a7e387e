#pragma once
// Stand-in for the GameInfo script tables of the gameplay database, replaced by the game-data
// script libraries: the two calls the content runs make are only recorded in the stand-in
// trace.
namespace GameInfo
{
// The tables let go of the gameplay database's data before it is rebuilt.
void ReleaseGameData();
// The tables read the rebuilt database again.
void Rebuild();
} // namespace GameInfo
