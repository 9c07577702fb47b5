#include "platform/ribbon/CommandRouter.h"

#include <utility>

CommandRouter::CommandRouter(Route route) : _route(std::move(route)) {}

bool CommandRouter::OnCmdMsg(int id, CmdUI* pCmdUI) {
    // The route is taken once: a handler may change the active child, and the command must not
    // then be offered to the new one as well.
    const std::vector<CommandTarget*> targets = _route ? _route() : std::vector<CommandTarget*>{};
    for (CommandTarget* target : targets) {
        if (!target || target == this)
            continue;
        if (!pCmdUI) {
            if (target->OnCmdMsg(id, nullptr))
                return true;
            continue;
        }
        CmdUI answer(id);
        if (target->OnCmdMsg(id, &answer)) {
            *pCmdUI = answer;
            return true;
        }
    }
    if (pCmdUI)
        pCmdUI->Enable(false);
    return false;
}
