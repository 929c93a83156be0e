// A game header for the bad tree to include: git keeps no empty folder, and the check
// finds the game's folders by listing game/.
#pragma once
