// Player: the profile's hint memory and the way to the current one.
#include "player/Player.h"

#include "app/Application.h"
#include "saves/PlayerManager.h"

namespace Cuv {

Player::Player(const Ovra::utf8string& name) : AbstractPlayer(name) {}

Player::~Player() = default;

Player* Player::getCurrent()
{
    Ovra::Application* app = Ovra::theApplication;
    if (!app || !app->getPlayerManager())
        return nullptr;
    return dynamic_cast<Player*>(app->getPlayerManager()->getCurrentPlayer().get());
}

} // namespace Cuv
