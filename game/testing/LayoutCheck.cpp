// LayoutCheck: one walk over the node tree in drawing order, carrying what each node inherits
// (visibility, alpha, the clip above it, its panel and frame, its place on the screen), then
// the rules over what the walk found.
#include "testing/LayoutCheck.h"

#include "core/CornerRect.h"
#include "core/Matrix3x3.h"
#include "render/GraphicsSettings.h"
#include "render/Quad.h"
#include "scene/Dialog.h"
#include "scene/GameNode.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "widgets/Label.h"
#include "widgets/LabelStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace Cuv {

using Ovra::GameNode;
using Ovra::Matrix3x3;
using Ovra::RectF;

namespace {

// Below this a node is as good as transparent.
constexpr float kLayoutMinAlpha = 0.05f;
// A hint box at this alpha or more has faded in; below it, it fades in or out, passing: the
// room runs again under a box fading out, and whoever walks there passes under it.
constexpr float kHintShownAlpha = 0.99f;
// A floater at this scale or more has grown in and lingers; below it, it is popping in or out.
constexpr float kGrownScale = 0.99f;
// Texts longer than this are cut in reports.
constexpr size_t kLayoutTextShown = 48;

// A width or height of zero or less counts as no area. A background shrunk by a border wider than
// itself ends up that way and is then treated as empty.
bool hasArea(const RectF& rect)
{
    return rect.width > 0.0f && rect.height > 0.0f;
}

// An empty side is left out, so a running union can start from a default rectangle. Uniting {}
// with 100,50 20x10 gives 100,50 20x10; without the two tests the origin would be drawn in and the
// result would be 0,0 120x60.
RectF unite(const RectF& a, const RectF& b)
{
    if (!hasArea(a))
        return b;
    if (!hasArea(b))
        return a;
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return RectF{left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top};
}

// The common part, empty (no area) when there is none.
RectF intersect(const RectF& a, const RectF& b)
{
    const RectF common = RectF::intersection(a, b);
    return hasArea(common) ? common : RectF{};
}

// The bounds of a rectangle mapped by a matrix.
RectF mapRect(const Matrix3x3& m, const RectF& rect)
{
    Ovra::CornerRect bounds;
    const float xs[2] = {rect.minX(), rect.maxX()};
    const float ys[2] = {rect.minY(), rect.maxY()};
    // Each of the four corners is mapped, since under a rotation or a mirroring a different corner
    // can become the leftmost or topmost one. The result is upright again: a 10x10 square turned
    // by 45 degrees comes out about 14x14, larger than what is drawn.
    for (float x : xs)
        for (float y : ys) {
            float px = x, py = y;
            m.transformPoint(px, py);
            bounds.unite(Ovra::CornerRect{px, py, px, py});
        }
    return RectF{bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

// Where a label's glyphs land: the glyph quads of every layer, drawn with the label's own
// matrix and anchor.
RectF labelInk(const Ovra::Label& label, const Matrix3x3& parentToWindow)
{
    // The union is built in the label's own space and mapped once at the end. Null quads are
    // skipped, and a label without any glyph area gives an empty rectangle, which callers take as
    // "draws nothing".
    RectF local;
    for (const Ovra::QuadList& layer : label.getGlyphQuads())
        for (const auto& quad : layer)
            if (quad)
                local = unite(local, quad->getBoundingRect());
    if (!hasArea(local))
        return {};
    // applyLocalTransform works on the matrix it is given, so it gets a copy; the caller's matrix
    // still has to serve the node's siblings.
    Matrix3x3 m = parentToWindow;
    const_cast<Ovra::Label&>(label).applyLocalTransform(m);
    return mapRect(m, local);
}

// What a node draws of itself: a label its glyphs, a sprite its picture or colour.
RectF ownPicture(const GameNode& node, const Matrix3x3& parentToWindow)
{
    // The label test has to come before the sprite test: a label is judged by where its glyphs
    // land, not by its box, which may be larger than the text.
    if (const auto* label = dynamic_cast<const Ovra::Label*>(&node))
        return labelInk(*label, parentToWindow);
    const auto* sprite = dynamic_cast<const Ovra::Sprite*>(&node);
    if (!sprite)
        return {};
    // The image style counts only when an image is set, while the colour style needs none. With
    // other styles the node counts as drawing nothing, though its children are still walked.
    const bool image = sprite->getDrawStyle() == Ovra::GraphicsSettings::DrawImage && sprite->getImage();
    if (!image && sprite->getDrawStyle() != Ovra::GraphicsSettings::DrawColor)
        return {};
    const Ovra::CornerRect bounds = sprite->getTransformedBounds(parentToWindow);
    if (bounds.isEmpty())
        return {};
    return RectF{bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

// The box a frame's picture fills, whether an image, a painter or nothing draws it.
RectF boxOf(const GameNode& node, const Matrix3x3& parentToWindow)
{
    // The draw style is not asked here, unlike in ownPicture, so a frame whose background comes
    // from elsewhere still has a box.
    const Ovra::CornerRect bounds = node.getTransformedBounds(parentToWindow);
    if (bounds.isEmpty())
        return {};
    return RectF{bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

// A node's clip in window units: the bounds of its shape, pushed in its parent's space.
std::optional<RectF> clipOf(GameNode& node, const Matrix3x3& parentToWindow)
{
    // Two results must be kept apart: no value means that nothing is clipped, while a rectangle
    // without area means that a clip is set and lets nothing through.
    const auto& clip = node.getClipShape();
    if (!clip)
        return std::nullopt;
    if (const RectF* rect = clip->shape())
        return mapRect(parentToWindow, *rect);
    // A shape that is not a rectangle is given as fans of points. Only their bounds are kept, so a
    // picture in a corner outside a round clip still counts as shown.
    Ovra::CornerRect bounds;
    for (const auto& fan : clip->fans())
        for (const auto& point : fan) {
            float x = point.x, y = point.y;
            parentToWindow.transformPoint(x, y);
            bounds.unite(Ovra::CornerRect{x, y, x, y});
        }
    if (bounds.isEmpty())
        return RectF{};
    return RectF{bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

// Line breaks become a visible \n so that a report stays on one line. The cut comes after that, so
// each break counts as two characters: a text of 60 characters is shown as 48, then "..." and the
// quotes, 53 in all.
std::string shownText(const std::string& text)
{
    std::string shown;
    for (char c : text)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    if (shown.size() > kLayoutTextShown)
        shown = shown.substr(0, kLayoutTextShown) + "...";
    return "\"" + shown + "\"";
}

std::string nodeName(const GameNode& node)
{
    std::string name = node.getName().bytes();
    return name.empty() ? std::string("(unnamed)") : name;
}

// The names from below the root down to the node: "calendar/shop/label".
std::string pathOf(const GameNode& node)
{
    // The root's name is left out unless the node is the root itself, and at most three ancestors
    // are added. For e in root/a/b/c/d/e the result is "b/c/d/e", so two nodes deep in different
    // branches can share a path.
    std::string path = nodeName(node);
    int depth = 0;
    for (const GameNode* up = node.getParent(); up && up->getParent() && depth < 3;
         up = up->getParent(), ++depth)
        path = nodeName(*up) + "/" + path;
    return path;
}

// Used to exempt a scene from the rules about dialog boxes, as a scene may pass the Dialog cast as
// well but is the ground the dialogs stand on.
bool isScene(const GameNode& node)
{
    return dynamic_cast<const Ovra::Scene*>(&node) != nullptr;
}

// The walk's state at a node: what it inherits from above.
struct LayoutWalkState
{
    // Maps the space of the node's parent, not the node's own, into window units. Helpers that
    // take it add the node's own transform themselves; handing them a matrix that already holds it
    // would apply it twice.
    Matrix3x3 parentToWindow;
    // The product of the alphas from the root of the walk down. When a visitor gets the state, the
    // node's own alpha is already in it.
    float alpha = 1.0f;
    // In window units, narrowed by each clip on the way down. No value means unclipped; a
    // rectangle without area means that nothing below shows.
    std::optional<RectF> clip;
    // The nearest dialog or panel at or above the node, null until the walk meets one. Rules
    // compare these pointers to tell whether two things stand on the same panel.
    const GameNode* panel = nullptr;
    // What a label's glyphs must stay inside: the window, until a dialog's box or a frame takes
    // its place.
    RectF frame;
    std::string frameName;
    // The picture of the nearest background above (not counting the node itself), and its node.
    RectF background;
    // Null when there is no background above, or when the one there drew nothing; the background
    // rectangle is only meaningful when this is set.
    const GameNode* backgroundNode = nullptr;
    // Set at a room layer and handed on to everything below it, never cleared on the way down.
    bool underRoom = false;
};

} // namespace

LayoutCheck::LayoutCheck(const RectF& window) : m_window(window)
{}

// Gives "x,y widthxheight" in whole units for the reports: 10.4,20.6 with a size of 100x50 reads
// "10,21 100x50". The rules themselves compare the unrounded values.
std::string LayoutCheck::describe(const RectF& rect)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld %ldx%ld", std::lround(rect.x), std::lround(rect.y),
                  std::lround(rect.width), std::lround(rect.height));
    return text;
}

namespace {

// Visits every node a player sees, in drawing order, with the state it inherits.
template <typename Visit>
void walkShown(GameNode& node, const LayoutWalkState& above, const LayoutCheck& check, const RectF& window,
               const std::vector<const GameNode*>* roomLayers, Visit& visit)
{
    // An invisible or obsolete node ends the walk for its whole subtree. A transparent one does
    // not: its children inherit the alpha, and each visitor sets its own limit for it.
    if (!node.isVisible() || node.isObsolete())
        return;
    // The state is copied for each node, so what one node changes reaches its children but not its
    // siblings.
    LayoutWalkState here = above;
    if (Ovra::GraphicsSettings* settings = node.getGraphicsSettings())
        here.alpha *= settings->getAlpha();
    // The clip holds for the node itself as well as for what is below it. Two clips that share
    // nothing leave a set but empty rectangle, so the pictures below are dropped rather than
    // treated as unclipped.
    if (const std::optional<RectF> clip = clipOf(node, above.parentToWindow))
        here.clip = here.clip ? intersect(*here.clip, *clip) : *clip;
    const bool dialog = dynamic_cast<const Ovra::Dialog*>(&node) != nullptr;
    // A new panel puts the frame back to the window. Without this, the texts of a dialog nested in
    // a framed part would be measured against the frame of the outer panel.
    if (dialog || (check.isPanel && check.isPanel(node))) {
        here.panel = &node;
        here.frame = window;
        here.frameName = "window";
    }
    // This must follow the panel step, which has just reset the frame: a dialog is a panel and its
    // own box is also the first frame for its texts. A box without area leaves the frame as it
    // was.
    if ((dialog && !isScene(node)) || (check.isFrame && check.isFrame(node))) {
        const RectF box = boxOf(node, above.parentToWindow);
        if (hasArea(box)) {
            here.frame = box;
            here.frameName = pathOf(node);
        }
    }
    if (roomLayers && std::find(roomLayers->begin(), roomLayers->end(), &node) != roomLayers->end())
        here.underRoom = true;
    // The visit comes before the children, so visitors see a parent before what is drawn on top of
    // it. The cover rules depend on this order, as they compare a picture with the texts already
    // met.
    visit(node, here);
    if (!node.getFirstChild())
        return;
    LayoutWalkState below = here;
    // The background is set for the children only, so a background node is itself still measured
    // against the one above it. A background that is transparent or draws nothing leaves the outer
    // one in force.
    if (check.isBackground && check.isBackground(node)) {
        const std::optional<RectF> shown =
            here.alpha < kLayoutMinAlpha ? std::nullopt : std::optional<RectF>(ownPicture(node, above.parentToWindow));
        if (shown && hasArea(*shown)) {
            // The border is taken off on both sides: a picture at 10,10 of 100x80 with a border of
            // 5 leaves 15,15 90x70 for the children.
            const float border = check.backgroundBorder ? check.backgroundBorder(node) : 0.0f;
            below.background = RectF{shown->x + border, shown->y + border, shown->width - 2.0f * border,
                                     shown->height - 2.0f * border};
            below.backgroundNode = &node;
        }
    }
    // A node that gives no matrix of its own leaves its children in its parent's space.
    Matrix3x3 local;
    if (node.getLocalToParentMatrix(local))
        below.parentToWindow = above.parentToWindow * local;
    for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
        walkShown(*child, below, check, window, roomLayers, visit);
}

// The part of a picture the clip above it lets through.
RectF clipped(const RectF& picture, const LayoutWalkState& state)
{
    return state.clip ? intersect(picture, *state.clip) : picture;
}

// What a walk from root starts with: the window as the frame, and root's parent's place on it.
LayoutWalkState startAt(const GameNode& root, const RectF& window)
{
    LayoutWalkState start;
    start.frame = window;
    start.frameName = "window";
    // Only the place is taken from the nodes above the root. Their alpha, clips, panels and
    // backgrounds are not, so a walk started at a part judges it as if it stood there fully opaque
    // and unclipped.
    if (root.getParent())
        root.getParent()->getLocalToAncestorMatrix(start.parentToWindow, nullptr, true);
    return start;
}

} // namespace

// Returns the labels in drawing order with their ink already cut by the clips above them, so
// glyphs that a clip hides never count as overflowing or overlapping. The entries point to the
// labels and hold only while the tree stands.
std::vector<LabelInk> LayoutCheck::visibleLabels(const GameNode& root) const
{
    std::vector<LabelInk> labels;
    auto visit = [&labels](GameNode& node, const LayoutWalkState& state) {
        const auto* label = dynamic_cast<const Ovra::Label*>(&node);
        if (!label || state.alpha < kLayoutMinAlpha)
            return;
        const std::string text = label->getText().bytes();
        if (text.find_first_not_of(" \t\r\n") == std::string::npos)
            return;
        // One layer at or above the alpha limit is enough: layers at 0 and 0.5 leave the label
        // visible, layers all at 0 do not. A label without layer colours is judged by its
        // inherited alpha alone.
        bool anyLayer = label->getLayerColors().empty();
        for (const Ovra::Color& layer : label->getLayerColors())
            anyLayer = anyLayer || layer.a >= kLayoutMinAlpha;
        if (!anyLayer)
            return;
        const RectF ink = clipped(labelInk(*label, state.parentToWindow), state);
        if (!hasArea(ink))
            return;
        LabelInk found;
        found.label = label;
        found.text = text;
        found.ink = ink;
        found.frame = state.frame;
        found.frameName = state.frameName;
        found.panel = state.panel;
        labels.push_back(found);
    };
    // The walk takes mutable nodes because it calls non-const accessors on them; the cast keeps
    // the checks callable on a const tree. The visitors here only read.
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    return labels;
}

namespace {

// The styled text a label is a run of, if any.
const GameNode* styledOwner(const Ovra::Label* label)
{
    // Starts at the parent, so a label is never its own owner. A null label ends the loop at once
    // and gives null.
    for (const GameNode* up = label ? label->getParent() : nullptr; up; up = up->getParent())
        if (dynamic_cast<const Ovra::LabelStyle*>(up))
            return up;
    return nullptr;
}

// How far a rectangle passes another, side by side: "left 3, bottom 12".
std::string passes(const RectF& inner, const RectF& outer, float tolerance)
{
    // The result doubles as the test: an empty string means that no side passes by more than the
    // tolerance. With a tolerance of 1, an inner left edge at 7 against an outer one at 10 gives
    // "left 3", while one at 9 gives nothing.
    std::string sides;
    auto side = [&sides, tolerance](const char* name, float by) {
        if (by > tolerance)
            sides += std::string(sides.empty() ? "" : ", ") + name + " " + std::to_string(std::lround(by));
    };
    side("left", outer.minX() - inner.minX());
    side("top", outer.minY() - inner.minY());
    side("right", inner.maxX() - outer.maxX());
    side("bottom", inner.maxY() - outer.maxY());
    return sides;
}

} // namespace

// Holds each visible label against its frame and the window, then each pair of labels against each
// other, and last adds what is drawn over them. One label can appear in several problems.
std::vector<LayoutProblem> LayoutCheck::checkLabels(const GameNode& root) const
{
    std::vector<LayoutProblem> problems;
    const std::vector<LabelInk> labels = visibleLabels(root);
    for (const LabelInk& label : labels) {
        const std::string name = pathOf(*label.label);
        // With the window as the frame, the test below would report the same overflow twice. With
        // a real frame both tests run, so a text past its frame and past the window gives two
        // problems.
        if (label.frameName != "window") {
            const std::string sides = passes(label.ink, label.frame, tolerance);
            // The last string of a problem is built from names and texts without positions or
            // sizes, so it stays the same when the pieces move a little while the message before
            // it changes.
            if (!sides.empty())
                problems.push_back({LayoutProblem::Overflow,
                                    "overflow: " + shownText(label.text) + " (" + name + ") at " +
                                        describe(label.ink) + " passes its frame " + label.frameName +
                                        " at " + describe(label.frame) + " (" + sides + ")",
                                    "overflow " + name + " " + label.text + " " + label.frameName});
        }
        const std::string sides = passes(label.ink, m_window, tolerance);
        if (!sides.empty())
            problems.push_back({LayoutProblem::Overflow,
                                "overflow: " + shownText(label.text) + " (" + name + ") at " +
                                    describe(label.ink) + " passes the window " + describe(m_window) + " (" +
                                    sides + ")",
                                "overflow " + name + " " + label.text + " window"});
    }
    // Each pair is taken once, with the earlier drawn label first.
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const LabelInk& a = labels[i];
            const LabelInk& b = labels[j];
            // Texts of different panels may share a place, as a dialog stands over the screen
            // below it; coveredLabels looks at what is drawn across panels.
            if (a.panel != b.panel)
                continue;
            const RectF common = RectF::intersection(a.ink, b.ink);
            // Both sides must pass the tolerance, so a long but very thin contact between two
            // lines of text is no overlap.
            if (common.width <= tolerance || common.height <= tolerance)
                continue;
            // A shadow or an outline: the same text stacked on itself, mostly covering it.
            const float smaller = std::min(a.ink.width * a.ink.height, b.ink.width * b.ink.height);
            // Two equal 40x10 texts shifted by 2 in both directions share 38x8 = 304, more than
            // half of 400, and pass as a shadow. Shifted so that only 10x10 = 100 is shared, they
            // are reported.
            if (a.text == b.text && common.width * common.height >= 0.5f * smaller)
                continue;
            // The runs of one styled text are laid out together and may touch, so a pair under the
            // same owner is skipped. The null test matters: two plain labels both have no owner
            // and must still be compared.
            const GameNode* styled = styledOwner(a.label);
            if (styled && styled == styledOwner(b.label))
                continue;
            problems.push_back({LayoutProblem::Overlap,
                                "overlap: " + shownText(a.text) + " (" + pathOf(*a.label) + ") at " +
                                    describe(a.ink) + " and " + shownText(b.text) + " (" + pathOf(*b.label) +
                                    ") at " + describe(b.ink) + " share " + describe(common),
                                "overlap " + pathOf(*a.label) + " " + pathOf(*b.label)});
        }
    }
    // The same list is handed on because the cover rule keeps pointers into it while it walks the
    // tree again.
    for (LayoutProblem& problem : coveredLabels(root, labels))
        problems.push_back(problem);
    return problems;
}

namespace {

// A text as the cover rule sees it: a label's glyphs, or the part of a picture whose art
// carries text.
struct DrawnText
{
    const GameNode* node = nullptr;
    // Points into the list given to coveredLabels, which must stay unchanged during that check.
    // Null for a text painted into a picture, where node stands for it instead.
    const LabelInk* label = nullptr;
    RectF ink;
    const GameNode* panel = nullptr;
    // A frame's children are parts of their own, not of the node.
    bool ownsChildren = true;
};

// A node is not below itself; the search starts at its parent.
bool isBelow(const GameNode& node, const GameNode& above)
{
    for (const GameNode* up = node.getParent(); up; up = up->getParent())
        if (up == &above)
            return true;
    return false;
}

// Exact, without a tolerance: equal edges still count as covered, but a picture that leaves a
// sliver of the text free does not hide it.
bool coversWhole(const RectF& picture, const RectF& ink)
{
    return picture.minX() <= ink.minX() && picture.minY() <= ink.minY() && picture.maxX() >= ink.maxX() &&
           picture.maxY() >= ink.maxY();
}

std::string textOf(const DrawnText& text)
{
    if (text.label)
        return shownText(text.label->text) + " (" + pathOf(*text.label->label) + ")";
    return "the text painted on " + pathOf(*text.node);
}

// The same for every window size: a see-through cover fills it.
bool fillsWindow(const RectF& box, const RectF& window, float tolerance)
{
    return box.width + tolerance >= window.width && box.height + tolerance >= window.height;
}

} // namespace

std::vector<LayoutProblem> LayoutCheck::coveredLabels(const GameNode& root,
                                                      const std::vector<LabelInk>& labels) const
{
    std::vector<LayoutProblem> problems;
    // The texts drawn so far, of the ones a player sees.
    std::vector<DrawnText> drawn;
    // The dialogs' boxes, each with the count of texts drawn before it (the ones it hides).
    std::vector<std::pair<RectF, size_t>> boxes;
    // A box hides a text only if the text was drawn before it and the box covers the whole part in
    // question. A box noted when three texts were drawn can hide those at index 0 to 2, while the
    // dialog's own texts start at index 3.
    auto hiddenThere = [&boxes](size_t text, const RectF& part) {
        for (const auto& [box, before] : boxes)
            if (text < before && coversWhole(box, part))
                return true;
        return false;
    };
    auto report = [&](const GameNode& node, const RectF& picture, const DrawnText& text) {
        const std::string textPath = pathOf(text.label ? *text.label->label : *text.node);
        problems.push_back({LayoutProblem::Cover,
                            "cover: " + pathOf(node) + " at " + describe(picture) + " is drawn over " +
                                textOf(text) + " at " + describe(text.ink),
                            "cover " + pathOf(node) + " " + textPath});
    };
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        // Labels are only collected as things that can be covered; two labels on each other are
        // the overlap rule's matter. Those that visibleLabels left out are not in the list and so
        // are not added.
        if (const auto* label = dynamic_cast<const Ovra::Label*>(&node)) {
            for (const LabelInk& seen : labels)
                if (seen.label == label)
                    drawn.push_back({label, &seen, seen.ink, seen.panel});
            return;
        }
        // A dialog's box hides what it stands over of the texts drawn before it, unless it is
        // a see-through cover over the whole window.
        if (dynamic_cast<const Ovra::Dialog*>(&node) && !isScene(node)) {
            // The box is noted before the dialog's children are visited, which is why the current
            // count separates the texts under it from its own.
            const RectF box = clipped(boxOf(node, state.parentToWindow), state);
            if (hasArea(box) && !fillsWindow(box, m_window, tolerance))
                boxes.push_back({box, drawn.size()});
        }
        if (state.alpha < kLayoutMinAlpha || !state.panel)
            return;
        const RectF picture = clipped(ownPicture(node, state.parentToWindow), state);
        if (!hasArea(picture))
            return;
        const std::optional<RectF> painted = paintedText ? paintedText(node) : std::nullopt;
        // An unnamed picture is not reported as a cover, but further down it can still add a
        // painted text that later pictures may cover.
        if (!node.getName().empty()) {
            for (size_t index = 0; index < drawn.size(); ++index) {
                const DrawnText& text = drawn[index];
                const RectF common = RectF::intersection(text.ink, picture);
                if (common.width <= tolerance || common.height <= tolerance)
                    continue;
                // A picture over the whole text hides it on purpose (a gift's wrapping over a card).
                if (coversWhole(picture, text.ink))
                    continue;
                // On the same panel a partial cover is reported directly. Across panels it takes
                // more: the picture must carry painted text itself, and no dialog box may already
                // hide the shared part, as otherwise any dialog over a screen would raise
                // problems.
                if (text.panel == state.panel) {
                    // A button's own parts (its highlight, its icon) stand on its caption.
                    if (!text.label && text.ownsChildren && isBelow(node, *text.node))
                        continue;
                    report(node, picture, text);
                } else if (painted && !hiddenThere(index, common)) {
                    // A button of a panel the screen under it shows through.
                    report(node, picture, text);
                }
            }
        }
        if (painted && hasArea(*painted)) {
            // The painted area is given in fractions of the picture as shown. For a picture at
            // 100,300 of 200x40, an area of 0.25,0.5 with size 0.5x0.25 becomes 150,320 100x10.
            const RectF ink{picture.x + painted->x * picture.width, picture.y + painted->y * picture.height,
                            painted->width * picture.width, painted->height * picture.height};
            // Added after the loop above, so a picture is not compared with its own painted text.
            // For a frame ownsChildren is false, and a child drawn partly over the frame's painted
            // text is reported.
            drawn.push_back({&node, nullptr, ink, state.panel, !(isFrame && isFrame(node))});
        }
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    return problems;
}

// Finds pictures of the room that are drawn after the HUD and reach into its strip. The order of
// the walk decides what is on top, so the root must hold both the HUD and the room layers.
std::vector<LayoutProblem> LayoutCheck::checkHudCover(const GameNode& root, const GameNode& hud,
                                                      const RectF& strip,
                                                      const std::vector<const GameNode*>& roomLayers) const
{
    std::vector<LayoutProblem> problems;
    bool hudDrawn = false;
    const GameNode* hudNode = &hud;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        if (state.alpha < kLayoutMinAlpha)
            return;
        const RectF picture = clipped(ownPicture(node, state.parentToWindow), state);
        if (!hasArea(picture))
            return;
        // Until the first visible picture of the HUD is met, what is drawn lies under it and is no
        // concern. If the HUD draws nothing, the flag stays false and the result is empty.
        if (!hudDrawn) {
            for (const GameNode* up = &node; up; up = up->getParent())
                if (up == hudNode)
                    hudDrawn = true;
            return;
        }
        // After the HUD, dialogs and other overlays may stand over the strip; only what hangs
        // below one of the given room layers is held to it.
        if (!state.underRoom)
            return;
        const RectF common = RectF::intersection(picture, strip);
        if (common.width <= tolerance || common.height <= tolerance)
            return;
        std::string what = pathOf(node);
        if (const auto* label = dynamic_cast<const Ovra::Label*>(&node))
            what = shownText(label->getText().bytes()) + " (" + what + ")";
        problems.push_back({LayoutProblem::HudCover,
                            "hud cover: " + what + " at " + describe(picture) +
                                " is drawn over the HUD strip " + describe(strip),
                            "hud cover " + pathOf(node)});
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, &roomLayers, visit);
    return problems;
}

std::vector<LayoutProblem> LayoutCheck::checkPanels(const GameNode& root) const
{
    std::vector<LayoutProblem> problems;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        // Unnamed nodes are left out.
        if (state.alpha < kLayoutMinAlpha || node.getName().empty())
            return;
        // The bounds of a turned picture are wider than the picture itself, so a turned node would
        // seem to reach out where nothing is drawn. Only the node's own rotation is asked here,
        // not that of a node above it.
        if (const Ovra::GraphicsSettings* settings = node.getGraphicsSettings();
            settings && settings->getRotation() != 0.0f)
            return;
        const RectF picture = clipped(ownPicture(node, state.parentToWindow), state);
        if (!hasArea(picture))
            return;
        std::string what = pathOf(node);
        const auto* label = dynamic_cast<const Ovra::Label*>(&node);
        if (label)
            what = shownText(label->getText().bytes()) + " (" + what + ")";
        // A label past the window is an overflow already.
        const bool panelShown = state.panel && !isScene(*state.panel) && !label;
        if (const std::string sides = panelShown ? passes(picture, m_window, tolerance) : std::string();
            !sides.empty())
            problems.push_back({LayoutProblem::Outside,
                                "outside: " + what + " at " + describe(picture) + " reaches past the window " +
                                    describe(m_window) + " (" + sides + ")",
                                "outside " + pathOf(node) + " window"});
        // The window rule above needs a panel that is no scene; this one needs only a background
        // and so also holds in a scene. Unlike the window rule it includes labels, which must stay
        // on their background too.
        if (!state.backgroundNode)
            return;
        if (const std::string sides = passes(picture, state.background, tolerance); !sides.empty())
            problems.push_back({LayoutProblem::Outside,
                                "outside: " + what + " at " + describe(picture) + " stands outside its background " +
                                    pathOf(*state.backgroundNode) + " at " + describe(state.background) + " (" +
                                    sides + ")",
                                "outside " + pathOf(node) + " " + pathOf(*state.backgroundNode)});
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    return problems;
}

// The walk only sorts what the HUD shows into named texts, floaters and named pictures. The rules
// run afterwards, so a text is compared with pictures drawn before it as well as after it.
std::vector<LayoutProblem> LayoutCheck::checkHudTexts(const GameNode& hud, const RectF& strip, float minHeight,
                                                      float margin) const
{
    struct Drawn
    {
        const GameNode* node;
        RectF picture;
        // Turned: its rectangle is the bounds of a turned picture, wider than what shows.
        bool turned = false;
    };
    std::vector<Drawn> texts, floaters, pictures;
    // Only what starts above the middle of the window is looked at: with a window 768 high from 0,
    // a picture whose top is at 384 or lower is ignored.
    const float middle = m_window.y + m_window.height / 2.0f;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        if (state.alpha < kLayoutMinAlpha)
            return;
        const RectF picture = clipped(ownPicture(node, state.parentToWindow), state);
        if (!hasArea(picture) || picture.minY() >= middle)
            return;
        if (const auto* label = dynamic_cast<const Ovra::Label*>(&node)) {
            // The HUD's layout is the named parts of its description; an unnamed floater or
            // particle that passes over a mark for a moment is an effect, not the layout.
            if (label->getText().bytes().find_first_not_of(" \t\r\n") == std::string::npos)
                return;
            if (!label->getName().empty())
                texts.push_back({&node, picture});
            else if (label->getScaleX() >= kGrownScale && label->getScaleY() >= kGrownScale)
                floaters.push_back({&node, picture});
        } else if (!node.getName().empty()) {
            const Ovra::GraphicsSettings* settings = node.getGraphicsSettings();
            pictures.push_back({&node, picture, settings && settings->getRotation() != 0.0f});
        }
    };
    walkShown(const_cast<GameNode&>(hud), startAt(hud, m_window), *this, m_window, nullptr, visit);

    std::vector<LayoutProblem> problems;
    // The strip less the margin on each side: with a window 1024 wide, a strip 60 high and a
    // margin of 2, a text has 1020x56 to stand in. The width comes from the window, the height
    // from the strip.
    const RectF room{m_window.x + margin, strip.y + margin, m_window.width - 2.0f * margin,
                     strip.height - 2.0f * margin};
    for (const Drawn& text : texts) {
        const auto& label = static_cast<const Ovra::Label&>(*text.node);
        const std::string name = pathOf(label);
        const std::string what = shownText(label.getText().bytes()) + " (" + name + ") at " + describe(text.picture);
        // The tolerance is given in the text's favour: with a tolerance of 1 and a minimum of 12,
        // a height of 11 still passes.
        if (text.picture.height + tolerance < minHeight)
            problems.push_back({LayoutProblem::HudText,
                                "hud text: " + what + " is smaller than " + std::to_string(std::lround(minHeight)),
                                "hud text small " + name});
        const std::string sides = passes(text.picture, room, tolerance);
        if (!sides.empty())
            problems.push_back({LayoutProblem::HudText,
                                "hud text: " + what + " is cut by the HUD strip " + describe(strip) + " (" + sides +
                                    ")",
                                "hud text cut " + name});
        for (const Drawn& picture : pictures) {
            // A text may stand on a picture it hangs below, such as the plate that carries it. On
            // another named picture it is reported once the shared part passes the tolerance both
            // ways.
            bool ancestor = false;
            for (const GameNode* up = label.getParent(); up && !ancestor; up = up->getParent())
                ancestor = up == picture.node;
            const RectF common = RectF::intersection(text.picture, picture.picture);
            if (ancestor || common.width <= tolerance || common.height <= tolerance)
                continue;
            problems.push_back({LayoutProblem::HudText,
                                "hud text: " + what + " is drawn over " + pathOf(*picture.node) + " at " +
                                    describe(picture.picture),
                                "hud text over " + name + " " + pathOf(*picture.node)});
        }
    }
    // A floater is held only against the pictures, not against the minimum height or the strip.
    // Pictures above it in the tree are not exempt here.
    for (const Drawn& text : floaters) {
        const auto& label = static_cast<const Ovra::Label&>(*text.node);
        for (const Drawn& picture : pictures) {
            const RectF common = RectF::intersection(text.picture, picture.picture);
            if (common.width <= tolerance || common.height <= tolerance)
                continue;
            problems.push_back({LayoutProblem::HudText,
                                "hud floater: " + shownText(label.getText().bytes()) + " (" + pathOf(label) +
                                    ") at " + describe(text.picture) + " is drawn over " + pathOf(*picture.node) +
                                    " at " + describe(picture.picture),
                                "hud floater over " + shownText(label.getText().bytes()) + " " +
                                    pathOf(*picture.node)});
        }
    }
    // The HUD's own pictures stay in the window: a call-out drawn above a part at the top edge
    // is not seen at all. A turned picture (the clock's hand) is left out: the corners of its
    // bounds are not drawn.
    for (const Drawn& picture : pictures) {
        if (picture.turned)
            continue;
        const std::string sides = passes(picture.picture, m_window, tolerance);
        if (!sides.empty())
            problems.push_back({LayoutProblem::HudText,
                                "hud picture: " + pathOf(*picture.node) + " at " + describe(picture.picture) +
                                    " reaches past the window (" + sides + ")",
                                "hud picture cut " + pathOf(*picture.node)});
    }
    return problems;
}

// For each hint box that has faded in, looks at how much it covers of its subject, the things its
// text names, the subject's neighbours and the machines. A node counts as a hint box when
// hintSubject returns a subject for it.
std::vector<LayoutProblem> LayoutCheck::checkHintCover(const GameNode& root) const
{
    std::vector<LayoutProblem> problems;
    if (!hintSubject)
        return problems;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        const GameNode* subject = state.alpha < kHintShownAlpha ? nullptr : hintSubject(node);
        if (!subject)
            return;
        const RectF box = boxOf(node, state.parentToWindow);
        // Each picture the box leaves in sight, with what it is to the box, each once.
        std::vector<std::pair<const GameNode*, const char*>> kept = {{subject, "its subject "}};
        // The first mention wins: a machine that is also the subject stays listed as the subject,
        // and keeps the stricter treatment that comes with its place in the list.
        auto keep = [&kept](const std::vector<const GameNode*>& nodes, const char* what) {
            for (const GameNode* each : nodes)
                if (each &&
                    std::none_of(kept.begin(), kept.end(), [each](const auto& k) { return k.first == each; }))
                    kept.emplace_back(each, what);
        };
        if (hintNamed)
            keep(hintNamed(node), "a thing its text names, ");
        // The subject and what the text names come first; the people near it and the other
        // machines after them.
        const std::size_t first = kept.size();
        if (hintNeighbours)
            keep(hintNeighbours(node), "its subject's neighbour ");
        if (hintMachines)
            keep(hintMachines(node), "a machine of the room ");
        // Measured as a share of the picture, not of the box, so a small thing under a corner of
        // the box counts as much as a large one covered to the same degree. A picture without area
        // is never covered.
        auto covers = [](const RectF& at, const RectF& picture) {
            const RectF common = intersect(at, picture);
            return hasArea(common) && common.width * common.height > kHintCoverShare * picture.width * picture.height;
        };
        // A place of the box by its subject (its corner within kHintFreeReach of the subject's
        // picture, inside the window) that covers none of the kept pictures, if there is one.
        // Where there is none, the box may cover one of the later ones, never the first.
        std::optional<RectF> free;
        const RectF at = pictureRect(*subject);
        // Tries points on a grid of 4 units around the subject and stops at the first place that
        // fits, so the place found is one that works, not the nearest.
        for (float y = at.minY() - kHintFreeReach; !free && y <= at.maxY() + kHintFreeReach; y += 4.0f)
            for (float x = at.minX() - kHintFreeReach; !free && x <= at.maxX() + kHintFreeReach; x += 4.0f)
                for (const float left : {x, x - box.width})
                    for (const float top : {y, y - box.height}) {
                        const RectF place{left, top, box.width, box.height};
                        // The outer loops end once a place is found, but the two inner ones run
                        // on; the test on free keeps them from replacing it with a later one.
                        if (free || place.minX() < m_window.minX() || place.maxX() > m_window.maxX() ||
                            place.minY() < m_window.minY() || place.maxY() > m_window.maxY())
                            continue;
                        if (std::none_of(kept.begin(), kept.end(),
                                         [&](const auto& k) { return covers(place, pictureRect(*k.first)); }))
                            free = place;
                    }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const auto& [target, what] = kept[i];
            const RectF picture = pictureRect(*target);
            const RectF common = intersect(box, picture);
            // Covering the subject or a named thing is reported in any case. For the later entries
            // it takes a free place, so past this line free holds a value whenever i >= first, and
            // the message below relies on that.
            if (!covers(box, picture) || (i >= first && !free))
                continue;
            // covers() has passed, so the picture has an area and the division is defined. A
            // shared part of 40x25 on a picture of 100x50 gives 1000 / 5000, reported as 20%.
            const long share =
                std::lround(100.0f * common.width * common.height / (picture.width * picture.height));
            problems.push_back({LayoutProblem::HintCover,
                                "hint box: " + pathOf(node) + " at " + describe(box) + " covers " +
                                    std::to_string(share) + "% of " + what + pathOf(*target) + " at " +
                                    describe(picture) + (i >= first ? " where a place at " + describe(*free) + " covered nothing" : ""),
                                "hint cover " + pathOf(node) + " " + pathOf(*target)});
        }
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    return problems;
}

std::vector<LayoutProblem> LayoutCheck::checkHintOverHud(const GameNode& root, const RectF& strip) const
{
    std::vector<LayoutProblem> problems;
    if (!hintSubject || !hasArea(strip))
        return problems;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        // The limit is the low one, not kHintShownAlpha: a box still fading in or out over the
        // strip is reported too, unlike in checkHintCover.
        if (state.alpha < kLayoutMinAlpha || !hintSubject(node))
            return;
        const RectF box = boxOf(node, state.parentToWindow);
        const RectF common = intersect(box, strip);
        if (common.width <= tolerance || common.height <= tolerance)
            return;
        // The number reported is the height of the shared part, not its area.
        problems.push_back({LayoutProblem::HintCover,
                            "hint box: " + pathOf(node) + " at " + describe(box) + " reaches " +
                                std::to_string(std::lround(common.height)) + " into the HUD strip at " +
                                describe(strip),
                            "hint over hud " + pathOf(node)});
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    return problems;
}

namespace {

// How far a point stands from a rectangle (0 inside it).
float gapTo(const Ovra::PointF& point, const RectF& rect)
{
    // On each axis the distance is 0 while the point lies within the rectangle's span, so beside
    // an edge the gap is straight and at a corner it is diagonal. A point at 7,6 against a
    // rectangle starting at 10,10 gives 3 and 4, so 5.
    const float dx = std::max({0.0f, rect.minX() - point.x, point.x - rect.maxX()});
    const float dy = std::max({0.0f, rect.minY() - point.y, point.y - rect.maxY()});
    return std::hypot(dx, dy);
}

// How far apart two rectangles stand (0 when they touch or overlap).
float gapBetween(const RectF& a, const RectF& b)
{
    // At most one of the two differences per axis is positive, the one on the side where the other
    // rectangle lies. Rectangles 3 apart across and 4 apart down stand 5 apart.
    const float dx = std::max({0.0f, a.minX() - b.maxX(), b.minX() - a.maxX()});
    const float dy = std::max({0.0f, a.minY() - b.maxY(), b.minY() - a.maxY()});
    return std::hypot(dx, dy);
}

} // namespace

// Works in two passes: the walk gathers the hint boxes and the place of each visible picture, and
// the boxes are judged afterwards. A subject can be drawn after its box, so judging during the
// walk would miss it.
std::vector<LayoutProblem> LayoutCheck::checkHintAim(const GameNode& root) const
{
    std::vector<LayoutProblem> problems;
    if (!hintSubject && !hintTail)
        return problems;
    struct Box
    {
        const GameNode* node;
        RectF rect;
        const GameNode* subject;
        std::vector<const GameNode*> balloons;
        std::optional<Ovra::PointF> tail;
        // What else the tail must not point at, with what it is to the box.
        std::vector<std::pair<const GameNode*, const char*>> others;
    };
    std::vector<Box> boxes;
    // The pictures a player sees, by node: where a subject is in sight.
    std::map<const GameNode*, RectF> inSight;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        if (state.alpha < kLayoutMinAlpha)
            return;
        // Pictures are recorded at the low alpha limit, before the stricter one for boxes returns.
        // In the other order a half faded subject would count as out of sight.
        const RectF picture = clipped(ownPicture(node, state.parentToWindow), state);
        if (hasArea(picture))
            inSight[&node] = picture;
        if (state.alpha < kHintShownAlpha)
            return;
        const GameNode* subject = hintSubject ? hintSubject(node) : nullptr;
        std::optional<Ovra::PointF> tail = hintTail ? hintTail(node) : std::nullopt;
        // A tail without a subject is kept on purpose, as it is reported below as pointing at
        // nothing. A node with neither is no hint box.
        if (!subject && !tail)
            return;
        const RectF box = boxOf(node, state.parentToWindow);
        // The hook gives the tail's tip in fractions of the box, and values outside 0 to 1 lie
        // outside it. For a box at 100,200 of 300x100, a tip at 0.5,1.1 becomes 250,310.
        if (tail)
            tail = Ovra::PointF{box.x + tail->x * box.width, box.y + tail->y * box.height};
        Box made{&node, box, subject,
                 subject && hintSubjectBalloons ? hintSubjectBalloons(node) : std::vector<const GameNode*>{}, tail,
                 {}};
        // Leaves out the subject, the balloons that count as part of it, and what is listed
        // already. Otherwise a tail aimed rightly at the subject's own balloon could be taken for
        // one aimed at something else.
        auto other = [&made](const std::vector<const GameNode*>& nodes, const char* what, auto keep) {
            for (const GameNode* each : nodes)
                if (each && each != made.subject && keep(*each) &&
                    std::find(made.balloons.begin(), made.balloons.end(), each) == made.balloons.end() &&
                    std::none_of(made.others.begin(), made.others.end(),
                                 [each](const auto& o) { return o.first == each; }))
                    made.others.emplace_back(each, what);
        };
        if (subject && tail) {
            // Of the people and balloons about the subject, the balloons: a person passing by
            // the tail's tip is not pointed at, a guest's order standing there is.
            if (hintNeighbours && balloonOwner)
                other(hintNeighbours(node), "a balloon ",
                      [this](const GameNode& each) { return balloonOwner(each) != nullptr; });
            auto any = [](const GameNode&) { return true; };
            if (hintNamed)
                other(hintNamed(node), "a thing its text names, ", any);
            if (hintMachines)
                other(hintMachines(node), "a machine of the room ", any);
        }
        boxes.push_back(std::move(made));
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    for (const Box& each : boxes) {
        const std::string box = "hint box: " + pathOf(*each.node) + " at " + describe(each.rect);
        const auto found = each.subject ? inSight.find(each.subject) : inSight.end();
        // Reached for a box without a subject as well as for one whose subject shows no picture.
        // Without a tail such a box has nothing to aim and is passed over.
        if (found == inSight.end()) {
            if (each.tail)
                problems.push_back(
                    {LayoutProblem::HintAim,
                     box + " points its tail at nothing: " +
                         (each.subject ? "its subject " + pathOf(*each.subject) + " is out of sight"
                                       : std::string("it has no subject")),
                     "hint aim nothing " + pathOf(*each.node)});
            continue;
        }
        const RectF& picture = found->second;
        const std::string subject = "its subject " + pathOf(*each.subject) + " at " + describe(picture);
        // The subject as the player sees it: its picture and the balloons over it in sight.
        std::vector<RectF> aimedAt = {picture};
        for (const GameNode* balloon : each.balloons)
            if (const auto shown = inSight.find(balloon); shown != inSight.end())
                aimedAt.push_back(shown->second);
        // Takes the distance as a function so that the same list serves the tail's point and the
        // whole box. The list starts with the subject's picture, so front() is there even without
        // balloons.
        auto nearest = [&aimedAt](auto gapOf) {
            float gap = gapOf(aimedAt.front());
            for (const RectF& rect : aimedAt)
                gap = std::min(gap, gapOf(rect));
            return gap;
        };
        if (each.tail) {
            const float gap = nearest([&each](const RectF& r) { return gapTo(*each.tail, r); });
            if (gap > kHintReach) {
                char at[48];
                std::snprintf(at, sizeof at, "%ld,%ld", std::lround(each.tail->x), std::lround(each.tail->y));
                problems.push_back({LayoutProblem::HintAim,
                                    box + " points its tail at " + at + ", " +
                                        std::to_string(std::lround(gap)) + " from " + subject,
                                    "hint aim tail " + pathOf(*each.node) + " " + pathOf(*each.subject)});
                // A box gives at most one problem: after a wrong tail the later tests are skipped.
                continue;
            }
            // Clearly nearer something else in sight, the tail points at that.
            const GameNode* pointedAt = nullptr;
            const char* pointedWhat = "";
            // Something else must be nearer by more than the tolerance. With the subject 10 away
            // and a tolerance of 2, a machine at 9 changes nothing, one at 7 is taken, and the
            // next must then be nearer than 7.
            float pointedGap = gap - tolerance;
            for (const auto& [node, what] : each.others) {
                const auto shown = inSight.find(node);
                // What is out of sight cannot be what the tail seems to point at.
                if (shown == inSight.end())
                    continue;
                if (const float otherGap = gapTo(*each.tail, shown->second); otherGap < pointedGap) {
                    pointedAt = node;
                    pointedWhat = what;
                    pointedGap = otherGap;
                }
            }
            if (pointedAt) {
                char at[48];
                std::snprintf(at, sizeof at, "%ld,%ld", std::lround(each.tail->x), std::lround(each.tail->y));
                problems.push_back({LayoutProblem::HintAim,
                                    box + " points its tail at " + at + ", " + std::to_string(std::lround(pointedGap)) +
                                        " from " + pointedWhat + pathOf(*pointedAt) + " at " +
                                        describe(inSight.at(pointedAt)) + " and " + std::to_string(std::lround(gap)) +
                                        " from " + subject,
                                    "hint aim other " + pathOf(*each.node) + " " + pathOf(*pointedAt)});
                continue;
            }
        }
        // Reached when the box has no tail or its tail passed both tests: the box itself must also
        // stand near the subject or one of its visible balloons.
        const float gap = nearest([&each](const RectF& r) { return gapBetween(each.rect, r); });
        if (gap > kHintReach)
            problems.push_back({LayoutProblem::HintAim,
                                box + " stands " + std::to_string(std::lround(gap)) + " from " + subject,
                                "hint aim box " + pathOf(*each.node) + " " + pathOf(*each.subject)});
    }
    return problems;
}

namespace {

// Whether a node at its full size: a balloon smaller than that pops in or out.
bool grown(const GameNode& node)
{
    // A node that is no sprite has no scale to ask for and counts as grown. Both scales must reach
    // the limit.
    const auto* sprite = dynamic_cast<const Ovra::Sprite*>(&node);
    return !sprite || (sprite->getScaleX() >= kGrownScale && sprite->getScaleY() >= kGrownScale);
}

// Whether anything below the node draws a picture a player sees.
bool showsPictureBelow(GameNode& node, const LayoutWalkState& here, const LayoutCheck& check, const RectF& window)
{
    // Repeats the step walkShown makes into the children, with alpha and clip taken over from the
    // node. The node's own picture is not counted, as an empty frame would otherwise count as
    // filled by its own background.
    LayoutWalkState below = here;
    Matrix3x3 local;
    if (node.getLocalToParentMatrix(local))
        below.parentToWindow = here.parentToWindow * local;
    bool shown = false;
    auto visit = [&shown](GameNode& part, const LayoutWalkState& state) {
        shown = shown ||
                (state.alpha >= kLayoutMinAlpha && hasArea(clipped(ownPicture(part, state.parentToWindow), state)));
    };
    for (GameNode* child = node.getFirstChild(); child && !shown; child = child->getSibling())
        walkShown(*child, below, check, window, nullptr, visit);
    return shown;
}

} // namespace

std::vector<LayoutProblem> LayoutCheck::checkBalloons(const GameNode& root) const
{
    std::vector<LayoutProblem> problems;
    if (!balloonOwner)
        return problems;
    struct Shown
    {
        const GameNode* node;
        const GameNode* owner;
        RectF picture;
    };
    std::vector<Shown> shown;
    auto visit = [&](GameNode& node, const LayoutWalkState& state) {
        const GameNode* owner = balloonOwner(node);
        if (!owner || state.alpha < kLayoutMinAlpha)
            return;
        // A small balloon is normally passing and left out. It counts after all when
        // balloonSmallMs says that it has been small for longer than kBalloonPassingMs, since by
        // then it is no longer just popping in or out.
        if (!grown(node) && !(balloonSmallMs && balloonSmallMs(node) > kBalloonPassingMs))
            return;
        // A frame is measured by its box, since it may draw no picture of its own; other balloons
        // by what they draw.
        const bool frame = isBalloonFrame && isBalloonFrame(node);
        const RectF picture = frame ? clipped(boxOf(node, state.parentToWindow), state)
                                    : clipped(ownPicture(node, state.parentToWindow), state);
        if (!hasArea(picture))
            return;
        if (frame && !showsPictureBelow(node, state, *this, m_window))
            problems.push_back({LayoutProblem::Balloon,
                                "empty balloon: " + pathOf(node) + " at " + describe(picture) + " of " +
                                    pathOf(*owner) + " shows nothing in its frame",
                                "empty balloon " + pathOf(*owner)});
        // An empty balloon is still listed, so it can also be one of two shown at once.
        shown.push_back({&node, owner, picture});
    };
    walkShown(const_cast<GameNode&>(root), startAt(root, m_window), *this, m_window, nullptr, visit);
    // Each pair with the same owner is a problem of its own, so three balloons for one owner give
    // three.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].owner == shown[j].owner)
                problems.push_back({LayoutProblem::Balloon,
                                    "two balloons: " + pathOf(*shown[i].node) + " at " + describe(shown[i].picture) +
                                        " and " + pathOf(*shown[j].node) + " at " + describe(shown[j].picture) +
                                        " are shown at once for " + pathOf(*shown[i].owner),
                                    "two balloons " + pathOf(*shown[i].owner)});
    return problems;
}

// Gives the place of the picture without regard to clips, alpha or visibility, unlike the pictures
// a walk collects. A node that draws nothing gives an empty rectangle.
RectF LayoutCheck::pictureRect(const GameNode& node)
{
    Matrix3x3 parentToWindow;
    if (node.getParent())
        node.getParent()->getLocalToAncestorMatrix(parentToWindow, nullptr, true);
    return ownPicture(node, parentToWindow);
}

// Derives the strip from what the HUD shows at this moment, so the result changes with its visible
// parts; checks that take a strip depend on when it was measured.
RectF LayoutCheck::hudStrip(const GameNode& hud) const
{
    RectF parts;
    const float middle = m_window.y + m_window.height / 2.0f;
    auto visit = [&parts, middle](GameNode& node, const LayoutWalkState& state) {
        if (state.alpha < kLayoutMinAlpha)
            return;
        // A floater (an unnamed text) passes through; the strip is the HUD's layout.
        if (dynamic_cast<const Ovra::Label*>(&node) && node.getName().empty())
            return;
        const RectF picture = clipped(ownPicture(node, state.parentToWindow), state);
        // A part that starts in the upper half counts with its full height, even where it reaches
        // below the middle.
        if (hasArea(picture) && picture.minY() < middle)
            parts = unite(parts, picture);
    };
    walkShown(const_cast<GameNode&>(hud), startAt(hud, m_window), *this, m_window, nullptr, visit);
    if (!hasArea(parts))
        return {};
    // The strip spans the whole window width from the top edge down to the lowest part: in a 1024
    // wide window at 0,0, parts reaching down to 62 give 0,0 1024x62. Gaps between the parts
    // belong to it.
    return RectF{m_window.x, m_window.y, m_window.width, parts.maxY() - m_window.y};
}

} // namespace Cuv
