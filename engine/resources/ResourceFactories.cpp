// Registering the resource types with the object factory.
#include "resources/ResourceFactories.h"

#include "resources/ResourceFont.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceParticle.h"
#include "resources/ResourceShader.h"
#include "resources/ResourceSound.h"
#include "resources/ResourceStream.h"

namespace Ovra {

namespace {

template <typename T> void registerDefault(ObjectFactory& factory, const char* name)
{
    factory.registerSharedFactory(name,
                                  std::make_shared<ResourceFactory<T>>([] { return std::make_shared<T>(); }));
}

} // namespace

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
    registerDefault<ResourceMask>(factory, "Mask");
    registerDefault<ResourceSound>(factory, "Sound");
    registerDefault<ResourceStream>(factory, "Stream");
    registerDefault<ResourceParticle>(factory, "Pyro");
}

} // namespace Ovra
