/*
 * Checks which target answers when a command goes down a route of fake windows. A request without
 * a CmdUI means run the command, and the window that takes it writes to a shared log; a request
 * with a CmdUI asks for state, and the answer is read back from that object. The fixture sets up
 * two child windows, a frame and an application, and its route puts the active child first, so
 * overlapping ids show who wins. Tests switch the active child or edit the handler tables and then
 * ask the router again.
 */
#include "platform/ribbon/CommandRouter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A window with a handler table: which ids it handles and the state it reports for them.
// Every command it runs is appended to a log shared by all targets of a test.
class FakeTarget : public CommandTarget {
public:
    struct Handler {
        bool enabled = true;
        bool checked = false;
    };

    FakeTarget(std::string name, std::vector<std::string>& log)
        : _name(std::move(name)), _log(log) {}

    // Replaces an entry that already exists, so a test can override what the fixture registered,
    // as frame.Handle(kStart, false) does.
    void Handle(int id, bool enabled = true, bool checked = false) {
        _handlers[id] = Handler{enabled, checked};
    }
    void Forget(int id) { _handlers.erase(id); }

    // A null pCmdUI means execute: the log gets "name:id", for example "frame:32772". Otherwise
    // the stored state is written to pCmdUI and the log stays untouched, which lets a test prove
    // that an update ran nothing. The return value says whether the id is in the table, not
    // whether it is enabled.
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override {
        const auto it = _handlers.find(id);
        if (it == _handlers.end()) {
            // A target that declines may still scribble on the state; that must not count.
            if (pCmdUI) {
                pCmdUI->Enable(true);
                pCmdUI->SetCheck(true);
            }
            return false;
        }
        if (pCmdUI) {
            pCmdUI->Enable(it->second.enabled);
            pCmdUI->SetCheck(it->second.checked);
        } else {
            _log.push_back(_name + ":" + std::to_string(id));
        }
        return true;
    }

private:
    std::string _name;
    std::vector<std::string>& _log;
    std::map<int, Handler> _handlers;
};

constexpr int kClearScreen = 32777;
constexpr int kSensitivity = 32774;
constexpr int kStart = 32772;
constexpr int kAbout = 57664;
constexpr int kUnhandled = 40000;

class CommandRouterTest : public ::testing::Test {
protected:
    CommandRouterTest() {
        spectrum.Handle(kClearScreen);
        // Checked here but not in the waveform, so the check mark tells which child answered.
        spectrum.Handle(kSensitivity, true, true);
        waveform.Handle(kSensitivity);
        frame.Handle(kStart);
        frame.Handle(kClearScreen); // the child's handler must win over this one
        app.Handle(kAbout);
    }

    CommandRouter Router() {
        // The lambda reads active when it is called, not when the router is built, so a test can
        // change active under an existing router. With active null the list holds a null entry,
        // which the router has to pass over.
        return CommandRouter([this] { return std::vector<CommandTarget*>{active, &frame, &app}; });
    }

    // Declared before the targets because they keep a reference to it; it is therefore destroyed
    // after them.
    std::vector<std::string> log;
    FakeTarget spectrum{"spectrum", log};
    FakeTarget waveform{"waveform", log};
    FakeTarget frame{"frame", log};
    FakeTarget app{"app", log};
    CommandTarget* active = &spectrum;
};

TEST_F(CommandRouterTest, ExecuteRunsTheFirstHandlerOnTheRouteOnly) {
    const struct {
        int id;
        bool handled;
        const char* ranBy; // nullptr: nobody
    } cases[] = {
        {kClearScreen, true, "spectrum"}, {kSensitivity, true, "spectrum"},
        {kStart, true, "frame"},          {kAbout, true, "app"},
        {kUnhandled, false, nullptr},
    };
    CommandRouter router = Router();
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(router.OnCmdMsg(c.id, nullptr), c.handled) << c.id;
        if (c.ranBy)
            EXPECT_EQ(log,
                      std::vector<std::string>{std::string(c.ranBy) + ":" + std::to_string(c.id)});
        else
            EXPECT_TRUE(log.empty()) << c.id;
    }
}

TEST_F(CommandRouterTest, UpdateReportsTheFirstHandlersStateOrDisables) {
    const struct {
        int id;
        bool handled;
        bool enabled;
        bool checked;
    } cases[] = {
        {kClearScreen, true, true, false}, {kSensitivity, true, true, true},
        {kStart, true, true, false},       {kAbout, true, true, false},
        {kUnhandled, false, false, false},
    };
    CommandRouter router = Router();
    for (const auto& c : cases) {
        CmdUI ui(c.id);
        // For kUnhandled all three targets enable and check the element before declining, yet it
        // must come out disabled and unchecked.
        EXPECT_EQ(router.OnCmdMsg(c.id, &ui), c.handled) << c.id;
        EXPECT_EQ(ui.IsEnabled(), c.enabled) << c.id;
        EXPECT_EQ(ui.IsChecked(), c.checked) << c.id;
    }
    EXPECT_TRUE(log.empty()); // update requests run nothing
}

TEST_F(CommandRouterTest, HandlerThatDisablesItsElementIsReportedDisabled) {
    // A disabled command still counts as handled: the return value stays true while the element is
    // off.
    frame.Handle(kStart, false);
    CommandRouter router = Router();
    CmdUI ui(kStart);
    EXPECT_TRUE(router.OnCmdMsg(kStart, &ui));
    EXPECT_FALSE(ui.IsEnabled());
}

TEST_F(CommandRouterTest, ChangeOfActiveChildChangesTheRoute) {
    CommandRouter router = Router();
    const struct {
        CommandTarget* active;
        bool clearScreenEnabled;
        bool sensitivityChecked;
        const char* clearScreenRanBy;
    } cases[] = {
        {&spectrum, true, true, "spectrum"},
        // The waveform has no Clear Screen of its own: it falls through to the frame's.
        {&waveform, true, false, "frame"},
        {nullptr, true, false, "frame"},
        {&spectrum, true, true, "spectrum"},
    };
    // One router serves all the cases, and the route ends on the spectrum again, so a route
    // remembered from an earlier case would show.
    for (const auto& c : cases) {
        active = c.active;
        CmdUI clear(kClearScreen);
        CmdUI sensitivity(kSensitivity);
        router.OnCmdMsg(kClearScreen, &clear);
        EXPECT_EQ(clear.IsEnabled(), c.clearScreenEnabled);
        // Both children handle kSensitivity, while the frame and the application do not, so it is
        // handled exactly when a child is active.
        EXPECT_EQ(router.OnCmdMsg(kSensitivity, &sensitivity), c.active != nullptr);
        EXPECT_EQ(sensitivity.IsChecked(), c.sensitivityChecked);
        EXPECT_EQ(sensitivity.IsEnabled(), c.active != nullptr);
        log.clear();
        router.OnCmdMsg(kClearScreen, nullptr);
        EXPECT_EQ(log, std::vector<std::string>{std::string(c.clearScreenRanBy) + ":" +
                                                std::to_string(kClearScreen)});
    }
}

TEST_F(CommandRouterTest, DisplayCommandsAreDisabledWhenOnlyTheChildHandlesThem) {
    // Otherwise the frame would answer for the waveform, and the command would stay enabled.
    frame.Forget(kClearScreen);
    CommandRouter router = Router();
    active = &waveform;
    CmdUI clear(kClearScreen);
    EXPECT_FALSE(router.OnCmdMsg(kClearScreen, &clear));
    EXPECT_FALSE(clear.IsEnabled());
    active = &spectrum;
    CmdUI again(kClearScreen);
    EXPECT_TRUE(router.OnCmdMsg(kClearScreen, &again));
    EXPECT_TRUE(again.IsEnabled());
}

TEST_F(CommandRouterTest, RouterInItsOwnRouteDoesNotLoop) {
    // The lambda captures self by reference, so it sees the address assigned once the router
    // exists. The router then comes first in its own route, and asking itself again would recurse
    // without end. The kStart request shows that the frame behind it is still reached.
    CommandRouter* self = nullptr;
    CommandRouter router([&] { return std::vector<CommandTarget*>{self, &frame}; });
    self = &router;
    CmdUI ui(kUnhandled);
    EXPECT_FALSE(router.OnCmdMsg(kUnhandled, &ui));
    EXPECT_FALSE(ui.IsEnabled());
    EXPECT_TRUE(router.OnCmdMsg(kStart, nullptr));
}

TEST_F(CommandRouterTest, EmptyRouteHandlesNothing) {
    CommandRouter router([] { return std::vector<CommandTarget*>{}; });
    CmdUI ui(kStart);
    EXPECT_FALSE(router.OnCmdMsg(kStart, &ui));
    EXPECT_FALSE(ui.IsEnabled());
    EXPECT_FALSE(router.OnCmdMsg(kStart, nullptr));
}

} // namespace
