#pragma once

#include "platform/ribbon/CommandTarget.h"

#include <functional>
#include <vector>

// Offers each command along a route of targets that its owner supplies afresh for every command:
// typically the active child frame (which offers the command to its control first), the main
// frame's own handlers, then the application object. Null entries are skipped, so the owner can
// list "the active child" even when there is none.
//
// Execute: the first target that handles the id ends the route; false when none did.
// Update request: the first target that handles the id fills *pCmdUI and the result is true; when
// no target handles it the element is disabled (pCmdUI->Enable(false)) and the result is false.
// A target's answer only counts when it handles the id: targets that decline cannot leave state
// behind in *pCmdUI.
//
// The router skips itself when it appears in its own route, so an owner whose OnCmdMsg forwards to
// the router cannot loop; the owner's own handlers belong in the route as a separate target.
// UI thread only.
class CommandRouter : public CommandTarget {
public:
    // Returns the targets in the order they are offered a command; called once per command.
    using Route = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRouter(Route route);

    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

private:
    Route _route;
};
