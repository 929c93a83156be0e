// Table: the table a customer group sits at. For now only a clickable object the end of the
// shift can make clickable again; seats, orders and cleaning come later.
#pragma once

#include "lua/ObjectFactory.h"
#include "objects/Object.h"

namespace Cuv {

class Table : public Object
{
public:
    using _Factory = Ovra::NodeFactory<Table>;

    Table();
    ~Table() override;

    // "Table" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
