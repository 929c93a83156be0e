// Registering the resource types with the object factory.
#include "resources/ResourceFactories.h"

#include "resources/ResourceFont.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceShader.h"

namespace Ovra {

// Ties factory names to code that makes the resources, so that a resource list entry can create
// one by name. Types that need the renderer get it through a captured shared pointer, which keeps
// it alive as long as the factory entry; the mask is made by its default constructor.
void registerRendererResourceFactories(ObjectFactory& factory, const std::shared_ptr<Renderer>& renderer)
{
    factory.registerSharedFactory("Image", std::make_shared<ResourceFactory<ResourceImage>>([renderer] {
                                      return std::make_shared<ResourceImage>(renderer);
                                  }));
    factory.registerSharedFactory("Font", std::make_shared<ResourceFactory<ResourceFont>>([renderer] {
                                      return std::make_shared<ResourceFont>(renderer);
                                  }));
    factory.registerSharedFactory("Shader", std::make_shared<ResourceFactory<ResourceShader>>([renderer] {
                                      return std::make_shared<ResourceShader>(renderer);
                                  }));
}

void registerResourceFactories(ObjectFactory& factory)
{
    // Loading a mask takes no renderer, so this can run without one.
    registerDefaultResourceFactory<ResourceMask>(factory, "Mask");
}

} // namespace Ovra
