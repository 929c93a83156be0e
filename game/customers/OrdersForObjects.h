// OrdersForObjects: the customers' order as the order every object owns
// (objects/ObjectOrder.h).
#pragma once

namespace Cuv {

// Fills in the objects' hooks: their orders are the customers' Order, and registering
// "Object" registers "Order" (with "Step", "Product" and "OrderBalloon") when it is missing.
// Runs when the program starts, before it registers its classes; running it again changes
// nothing.
void connectObjectsToOrders();

} // namespace Cuv
