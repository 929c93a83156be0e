/*
 * Guards each global before going through it, so callers test one result for null; the player and
 * its manager come back as raw pointers that own nothing.
 */
#include "frontend/FrontLookups.h"

#include "app/Application.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "saves/PlayerManager.h"
#include "scene/GameNode.h"

namespace Cuv {

std::shared_ptr<Ovra::Image> image(const Ovra::utf8string& reference)
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    return resources ? resources->getImage(reference) : nullptr;
}

CuvPlayer* currentPlayer()
{
    // A current player of another class gives null too.
    return dynamic_cast<CuvPlayer*>(Player::getCurrent());
}

Ovra::PlayerManager* playerManager()
{
    return Ovra::theApplication ? Ovra::theApplication->getPlayerManager().get() : nullptr;
}

Ovra::SmartPtr<Ovra::GameNode> node(Ovra::GameNode* each)
{
    return Ovra::SmartPtr<Ovra::GameNode>(each);
}

} // namespace Cuv
