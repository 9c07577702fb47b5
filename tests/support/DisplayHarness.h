#pragma once

#include "tests/support/TestRecord.h"

#include <QCoreApplication>
#include <QImage>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

// The display tests' one harness: a display control whose client area has the size asked for,
// inside a host window, and the record the test hands it. Every display test that needs a
// control goes through it, so that each sees the control as the main window's frames make it:
// created inside its parent, shown, its first picture drawn from the event loop.
//
// UI thread only. Take, Frame and Flush stand in for the analysis worker (no worker runs beside
// them). Ctrl: a ViewOScopeCtrl, or a test's subclass of one. The harness owns the host, the
// control and the record; the record's samples are `samples` (512, all 0 until the test sets
// them), its spectrum 512 points at 11025 Hz, every magnitude 0.
template <class Ctrl> struct DisplayHarness {
    // client: the control's client size (its contents rectangle); ctrlArgs: those of Ctrl's
    // constructor (the ribbon first).
    template <typename... Args>
    explicit DisplayHarness(QSize client, Args&&... ctrlArgs)
        : ctrl(std::forward<Args>(ctrlArgs)...) {
        Resize(client);
        record.Init(11025);
    }

    // Creates the control in the host and shows it; sendPosted: lets the control draw its first
    // picture (a display draws it from the event loop, once the showing is over). True when the
    // control was created with the client size asked for.
    bool Create(bool sendPosted = true) {
        if (!ctrl.Create(&host))
            return false;
        host.show();
        QCoreApplication::processEvents();
        if (sendPosted)
            QCoreApplication::sendPostedEvents();
        return ctrl.contentsRect().size() == _client;
    }
    // Gives the control the client size client (the host is resized around it).
    void Resize(QSize client) {
        _client = client;
        const int frame = ctrl.frameWidth();
        host.resize(client.width() + 2 * frame, client.height() + 2 * frame);
        QCoreApplication::processEvents();
    }

    // The record handed over as a result, drawn with the next frame.
    void Take() {
        record._pSamples = samples.data();
        ctrl.TakeScope(record);
    }
    // The record handed over and drawn as a frame at once; the picture published.
    QImage Frame() {
        record._pSamples = samples.data();
        ctrl.DrawScope(record);
        return ctrl.Surface().Snapshot();
    }
    // The results taken drawn as one frame at once, as the worker's last call before it stops
    // does; the picture published.
    QImage Flush() {
        ctrl.FlushScope(std::chrono::steady_clock::time_point::max());
        return ctrl.Surface().Snapshot();
    }

    QWidget host;
    Ctrl ctrl;
    TestRecord record;
    std::vector<int16_t> samples = std::vector<int16_t>(512, 0);

private:
    QSize _client;
};
