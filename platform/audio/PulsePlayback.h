#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct pa_simple;

// Plays interleaved float frames (full scale 1.0) to an output of the sound server (PulseAudio,
// or PipeWire's pulse service) through libpulse's blocking API, for hearing an audio file while
// it is analysed. The stream asks the server to keep only bufferMs ahead of the output, so that
// a frame written now is heard soon after: Write blocks until there is room, which paces the
// writer at the output's rate, and LatencyUs says when the frame written last will be heard.
//
// Threads: one thread at a time (the file's reading thread); every call may block on the server.
class PulsePlayback {
public:
    PulsePlayback() = default;
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // Opens a playback stream of channels (1..8, the server's default order) at rate hertz to the
    // output named sink (the server's name; empty: the default output). False, with Error(),
    // when the server is not there or refuses the stream.
    bool Open(int rate, int channels, const std::string& sink = {}, int bufferMs = 20);
    bool IsOpen() const { return _pStream != nullptr; }
    // Hands nFrames frames to the server, waiting while its buffer is full. False, with Error(),
    // when the stream failed (the server went away).
    bool Write(const float* pFrames, size_t nFrames);
    // Microseconds from now until the last frame written is heard: what waits in the server and
    // the output's own latency. 0 when the server cannot tell.
    int64_t LatencyUs();
    // Waits until every frame written has been played. False, with Error(), on failure.
    bool Drain();
    // Drops what waits and closes the stream.
    void Close();
    const std::string& Error() const { return _error; }

private:
    pa_simple* _pStream = nullptr;
    int _nChannels = 0;
    std::string _error;
};
