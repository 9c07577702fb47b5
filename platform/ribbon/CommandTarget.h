#pragma once

// Command routing. A command (a ribbon element was used) or a command-update request (should the
// element be enabled, checked?) is offered along a route of targets: the active child frame, which
// offers it to its control first, then the main frame, then the application object. The first
// target that handles the id ends the route. An element whose id no target handles is disabled.

// The state a target reports for one command id during a command-update request.
class CmdUI {
public:
    explicit CmdUI(int id) : _id(id) {}
    int Id() const { return _id; }
    void Enable(bool enabled = true) { _bEnabled = enabled; }
    void SetCheck(bool checked = true) { _bChecked = checked; }
    bool IsEnabled() const { return _bEnabled; }
    bool IsChecked() const { return _bChecked; }

private:
    int _id;
    bool _bEnabled = true; // a handler that says nothing leaves its element enabled
    bool _bChecked = false;
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // Offers command id to this target. With pCmdUI null the command is executed; otherwise it is
    // an update request and the target fills *pCmdUI. Returns true when this target handles id
    // (for an update request: when it has a handler for id). UI thread only.
    virtual bool OnCmdMsg(int id, CmdUI* pCmdUI) = 0;
};
