// What the front end's screens look up in the running game: images by resource name, the
// current player and the player manager. Each is null when there is none (before the game
// started, after it ended, or in a test without it).
#pragma once

#include "core/SmartPtr.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {
class GameNode;
class Image;
class PlayerManager;
} // namespace Ovra

namespace Cuv {

class CuvPlayer;

std::shared_ptr<Ovra::Image> image(const Ovra::utf8string& reference);
CuvPlayer* currentPlayer();
Ovra::PlayerManager* playerManager();
// A node held for the time of a call chain that may let it go.
Ovra::SmartPtr<Ovra::GameNode> node(Ovra::GameNode* each);

} // namespace Cuv
