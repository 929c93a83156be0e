// Every test program of the game fills in the hooks of the lower layers as the game does at
// its start, whichever test runs first: objects own the customers' orders (and registering
// "Object" registers "Order"), and task systems start with the game's walk. A test that sets
// hooks of its own puts these back when it ends.
#include "actors/TaskSystemWalk.h"
#include "customers/OrdersForObjects.h"

namespace {

// Before main, so before any test makes an object or a task system.
const bool g_lowerLayersConnected = [] {
    Cuv::connectObjectsToOrders();
    Cuv::connectTaskSystemsToWalks();
    return true;
}();

} // namespace
