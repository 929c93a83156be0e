// A game header the bad fixture's engine file includes; git keeps no empty folder.
#pragma once
