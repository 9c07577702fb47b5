#pragma once

#include "shell/CommandLine.h"

class CMainFrame;

// What the command line asks the program to do by itself (StartOptions): list the recording
// devices, choose one, or record for a while (keeping every channel received in a file with
// --record) and then write the spectrum as CSV and/or a picture of the active display, and end;
// or analyse an audio file (or a span of it) as fast as the machine allows and write the spectrum
// averaged over it (mean power of every frame) with the peaks held over it. Without those options
// the program runs as usual.
//
// Messages that would need a click (a device that cannot start, a file that cannot be written)
// go to stderr instead while an unattended run lasts, and the run ends with exit code 1; a
// success ends with 0. UI thread.
namespace UnattendedRun {

// Prints the recording devices' friendly names, one per line, on stdout. Returns the exit code.
int ListDevices();
// Makes name (matched ignoring case against the device list) the device to record from in this
// run, as if chosen in the Device box, but without storing it: the saved device stays the user's.
// False, with the reason on stderr, when there is no such device.
bool ChooseDevice(const QString& name);
// Makes the rate, window, transform size, averaging, peak hold and channel that options give the
// values of this run, read in place of the stored settings, which stay the user's. Options not
// given leave their settings as stored.
void ApplyRunOptions(const StartOptions& options);
// True when options ask for a recording that ends by itself.
bool IsUnattended(const StartOptions& options);
// Sends message boxes to stderr for the rest of the process.
void QuietMessages();
// Starts capture in frame, and after options.seconds (5 s when not given), or at the audio file's
// end, stops it, writes what options ask for and ends the event loop with the exit code. A file
// that cannot be read, or is cut short, or a recording that fails, is said once on stderr and
// ends the run with 1 (a cut file's analysis is still written).
void Begin(CMainFrame& frame, const StartOptions& options);

} // namespace UnattendedRun
