// The level's queries: objects by name, the desk serving a character, areas, collections,
// walking and random points of masks.
#include "level/Level.h"

#include "actors/Character.h"
#include "actors/Queue.h"
#include "kitchen/Desk.h"
#include "objects/Object.h"
#include "objects/Station.h"

namespace Cuv {

using Ovra::utf8string;

// Answers lookups among the nodes under the game layer. The name lookups share one template search
// and differ only in the class a match must have, while findDeskFor looks no deeper than the
// layer's direct children and asks each desk's queue.
Object* Level::getObject(const utf8string& name) const
{
    return findFirstByName<Object>(m_gameLayer.get(), name);
}

Station* Level::getStation(const utf8string& name) const
{
    return findFirstByName<Station>(m_gameLayer.get(), name);
}

Character* Level::getCharacter(const utf8string& name) const
{
    return findFirstByName<Character>(m_gameLayer.get(), name);
}

Desk* Level::getDesk(const utf8string& name) const
{
    return findFirstByName<Desk>(m_gameLayer.get(), name);
}

Desk* Level::findDeskFor(const Character* character) const
{
    if (!m_gameLayer)
        return nullptr;
    for (Ovra::GameNode* child = m_gameLayer->getFirstChild(); child; child = child->getSibling()) {
        Desk* desk = dynamic_cast<Desk*>(child);
        // A child that is no desk and a desk without a queue both give null here and are passed
        // over.
        Queue* queue = desk ? desk->getQueue() : nullptr;
        if (queue && queue->holdsCharacter(character))
            return desk;
    }
    return nullptr;
}

} // namespace Cuv
