#pragma once

#include "capture/ScopeTarget.h"
#include "display/ViewOScopeCtrl.h"
#include "platform/ribbon/CommandTarget.h"

#include <QMdiSubWindow>

#include <memory>

// The MDI child frame of every display (spectrum, waveform, waterfall): one class, which owns the
// control it was given and shows it as its only content. It passes each analysis result to the
// control (UpdateScope), offers every routed command to the control, and gives the control the
// keyboard focus. It does no work of its own; what a display is lies in its control alone, so a
// new display is a control and a row of the shell's display table, never a new frame class.
//
// Two-phase creation: the constructor takes the control, not yet created; Create (called by the
// main frame when it adds the frame to its MDI area) creates it, and the control then loads its
// settings.
//
// Threads: UpdateScope and FlushScope are called by the analysis worker; everything else on the
// UI thread. Ownership: the frame owns its control (destroyed with the frame, before its QWidget
// part).
class ViewScopeFrame : public QMdiSubWindow, public ScopeTarget, public CommandTarget {
    Q_OBJECT
public:
    // control: not null. title: the tab's and the window's title.
    ViewScopeFrame(std::unique_ptr<ViewOScopeCtrl> control, const QString& title,
                   QWidget* parent = nullptr);
    ~ViewScopeFrame() override;

    // Creates the hosted control as the frame's content. Returns false when the control could not
    // be created (the frame must then not be shown). UI thread.
    bool Create();

    // Hands the result to the hosted control, which draws it with its next frame (worker thread;
    // the control copies what it needs: the record is valid until the call returns).
    void UpdateScope(const SpectrumRecord& record) override;
    // Lets the hosted control draw the results it holds when its frame is due (worker thread).
    std::optional<Clock::time_point> FlushScope(Clock::time_point now) override;

    // Offers the command to the hosted control; the frame handles nothing itself.
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // The control this frame shows.
    ViewOScopeCtrl& HostedControl() { return *_pControl; }

private:
    std::unique_ptr<ViewOScopeCtrl> _pControl;
};
