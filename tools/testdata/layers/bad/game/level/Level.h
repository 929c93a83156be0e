// The game folder of the fixture: an engine file must not include it.
#pragma once
