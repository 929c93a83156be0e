// SceneHost: what the node tree needs from the layers above it. The application fills it in
// when it starts (the animation tree's part when it creates the tree) and empties it at
// shutdown; tests set what they use.
#pragma once

#include "core/utf8string.h"

#include <functional>
#include <memory>

namespace Ovra {

class GameNode;
class GameWindow;
class Image;
class Renderer;

struct SceneHost
{
    // Tells the animation tree that a node is gone: every modifier whose client it is loses
    // its client and stops. Empty while there is no animation tree.
    std::function<void(GameNode* node)> removeModifiersOf;

    // The application's renderer and game window; each answers null while it is absent.
    std::function<Renderer*()> renderer;
    std::function<GameWindow*()> window;
    // The image of a resource reference ("name:section"), loaded on demand; empty when the
    // resource manager has no such image or there is no resource manager.
    std::function<std::shared_ptr<Image>(const utf8string& reference)> findImage;
    // The game's text of a text id, empty when there is none; empty while there is no
    // application to ask.
    std::function<utf8string(const utf8string& key)> getText;
};

// The one process-wide host.
SceneHost& sceneHost();

// What the host answers, or null (an empty image) when that part is not filled in.
Renderer* hostRenderer();
GameWindow* hostWindow();
std::shared_ptr<Image> hostImage(const utf8string& reference);

} // namespace Ovra
