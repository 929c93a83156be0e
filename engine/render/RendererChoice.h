// The one place that chooses the rendering backend.
#pragma once

#include <memory>

namespace Ovra {

class MessageSender;
class Renderer;
class iRenderWindow;

// The engine's renderer (OpenGL), not yet initialised.
std::shared_ptr<Renderer> createRenderer(iRenderWindow* window, MessageSender* messageSender);

} // namespace Ovra
