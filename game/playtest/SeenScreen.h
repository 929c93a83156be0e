// SeenScreen: what a person playing sees of the game at one moment, read from the nodes drawn
// on the screen and nothing else: the guests' balloons and the products their icons show, the
// pay icons, the kitchen's machines as their pictures show them, dirty plates, the tray, the
// hero walking or working, and the buttons of whatever box or screen is up. The playtest's
// player decides from this alone.
#pragma once

#include "scene/GameNode.h"

#include <string>
#include <vector>

namespace Cuv {

class CuvApp;

// A point of the window a click can go to.
struct SeenPoint
{
    int x = 0, y = 0;
};

// A balloon of products wanted: over a guest at the counter, over a table, or the courier's
// hatch.
struct SeenOrder
{
    enum Where
    {
        Counter,
        Table,
        Hatch,
    };
    Where where = Counter;
    SeenPoint clickAt; // the guest (a seated one for a table), or the hatch
    SeenPoint balloon; // where the balloon hangs: it names the order from one look to the next
    std::vector<std::string> wants;
};

// A kitchen button and what its picture says: ready to take, busy (brewing, baking), spoilt
// (burnt, cold: a click starts it again) or empty (the cake display with no cake left).
struct SeenButton
{
    enum Look
    {
        Ready,
        Busy,
        Spoilt,
        Empty,
    };
    std::string product;
    SeenPoint at;
    Look look = Ready;
};

struct SeenTable
{
    SeenPoint at;
    bool dirty = false;
    // Someone wipes it now (the hero or the cleaner stands at it, working).
    bool beingCleaned = false;
};

struct SeenTrayItem
{
    std::string product;
    SeenPoint at;
};

struct SeenScreen
{
    // The scene shown ("splash", "calendar", "game", "shop") and the boxes open over it, the
    // top one last.
    std::string scene;
    std::vector<std::string> dialogs;
    // The shift is running and takes clicks: no box, board or day-end screen over it.
    bool shiftRunning = false;
    bool storyShown = false;

    std::vector<SeenOrder> orders;
    // A pay icon hangs over a guest: a click on the counter takes the money.
    bool someonePays = false;
    SeenPoint counter;
    std::vector<SeenButton> buttons;
    std::vector<SeenTable> tables;
    std::vector<SeenTrayItem> tray;
    int trayPlaces = 3;
    // The hero is seen walking or working (at a machine, a table, a guest): a task of his runs
    // now. His queue of tasks still to come is not read: nothing on the screen shows it.
    bool heroBusy = false;
    // A compound product stands half made on the tray (its balloon shows what comes next).
    std::string trayStack;

    // Buttons of the front end by the name they show, where a person would press them.
    struct Press
    {
        std::string name;
        SeenPoint at;
    };
    std::vector<Press> presses;
    const Press* press(const std::string& name) const;
};

// Reads the application's screen now.
SeenScreen readScreen(CuvApp& app);

// Whether the node and every parent above it are drawn (visible, not faded out).
bool isShown(const Ovra::GameNode* node);

// The middle of a node's picture on the screen (its own place for a node without one).
SeenPoint middleOnScreen(const Ovra::GameNode* node);

} // namespace Cuv
