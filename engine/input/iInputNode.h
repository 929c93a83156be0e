// iInputNode: what the input handler's walk needs of a node of the tree.
#pragma once

namespace Ovra {

class iInputListener;

class iInputNode
{
public:
    virtual ~iInputNode() = default;

    // Hidden or obsolete: the node and its subtree take no input.
    virtual bool isCutOffFromInput() const = 0;
    // The node as a listener; null when it is no input listener.
    virtual iInputListener* getInputListener() = 0;
    // Forgets the node's pressed or hovered state (a listener's resetInputState).
    virtual void cancelInputState() = 0;
    virtual iInputNode* getFirstInputChild() const = 0;
    virtual iInputNode* getNextInputSibling() const = 0;
    // False when the walk would find nothing in the node's subtree, the node included: no
    // listener and no input state to reset. The walk then passes it by.
    virtual bool mayTakeInput() const { return true; }
};

} // namespace Ovra
