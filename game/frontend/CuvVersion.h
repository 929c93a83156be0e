// The game's name and version, as the program reports them.
#pragma once

namespace Cuv {

const char* gameName();
const char* gameVersion();

} // namespace Cuv
