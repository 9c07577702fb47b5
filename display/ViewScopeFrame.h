#pragma once

#include "capture/ScopeTarget.h"
#include "display/ViewOScopeCtrlFreq.h"
#include "platform/ribbon/CommandTarget.h"

#include <QMdiSubWindow>

class RibbonBar;
class ViewOScopeCtrl;

// The spectrum's MDI child frame, and the base of the waveform and waterfall frames. A frame owns
// its display control as a member and shows it as its only content; it passes each analysis result
// to the control (UpdateScope), offers every routed command to the control first, and gives the
// control the keyboard focus. It does no work of its own.
//
// Two-phase creation: the constructor builds the frame and its control(s); Create (called by the
// main frame when it adds the frame to its MDI area) creates the hosted control, which then loads
// its settings. In the derived frames the inherited _wndFreq is constructed but never created,
// never offered a command and never handed a result: results go to HostedControl().
//
// Threads: UpdateScope is called by the analysis worker; everything else on the UI thread.
// Ownership: the controls are members (destroyed with the frame, own control first); the ribbon
// is not owned.
class ViewScopeFrame : public QMdiSubWindow, public ScopeTarget, public CommandTarget {
    Q_OBJECT
public:
    explicit ViewScopeFrame(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewScopeFrame() override;

    // Creates the hosted control as the frame's content. Returns false when the control could not
    // be created (the frame must then not be shown). UI thread.
    bool Create();

    // Hands the result to the hosted control, which draws it with its next frame (worker thread;
    // the control copies what it needs: the record is valid until the call returns).
    void UpdateScope(const SpectrumRecord& record) override;
    // Lets the hosted control draw the results it holds when its frame is due (worker thread).
    std::optional<Clock::time_point> FlushScope(Clock::time_point now) override;

    // Offers the command to the hosted control, then to the frame, which handles nothing itself.
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // The control this frame shows.
    virtual ViewOScopeCtrl& HostedControl();

protected:
    // The spectrum control; live only in this class, inert in the derived frames.
    ViewOScopeCtrlFreq _wndFreq;
};
