// Every test program of the game gives its objects the customers' orders, as the game does
// from its start: whichever test runs first, an object owns an Order and registering "Object"
// registers "Order". A test that sets other hooks puts these back when it ends.
#include "customers/OrdersForObjects.h"

namespace {

// Before main, so before any test makes an object.
const bool g_objectsOwnOrders = [] {
    Cuv::connectObjectsToOrders();
    return true;
}();

} // namespace
