// The game folder the wrong include in engine/lua/Game.cpp reaches into; git keeps no empty folder.
#pragma once
