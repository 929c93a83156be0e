-- The engine's sprite helpers for scripts, run after the native classes are registered.
-- Running it again (a level's set-up does) only defines the same functions anew.

-- Animates a node by a list of step tables: a new sequence in the current scene (called
-- name when given), then each step in order, every one starting when the one before has
-- ended. An entry {simultaneous = {step, step, ...}} runs its steps side by side, and the
-- entry after it starts when the longest of them has ended. Answers the unnamed group that
-- holds the sequence (the named group of its steps is its one member); nil, with nothing
-- added, when no sequence could begin (no current scene), so the steps never land on another
-- node's sequence.
function animate(node, steps, name)
    local sequence = node:beginAnimation(name)
    if sequence == nil then
        return nil
    end
    local index = 0
    for _, step in ipairs(steps) do
        local together = type(step) == "table" and step.simultaneous
        if type(together) == "table" then
            node:beginSimultaneousAnimation()
            for _, inner in ipairs(together) do
                index = index + 1
                node:addSequentialAnimation(index, inner)
            end
            node:endSimultaneousAnimation()
        else
            index = index + 1
            node:addSequentialAnimation(index, step)
        end
    end
    return sequence
end
