// The game header the pending include names.
#pragma once
