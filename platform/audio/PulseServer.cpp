/*
 * Keeps one connection to the sound server and turns libpulse's asynchronous callbacks into
 * blocking calls. A caller takes the Lock, starts an operation and sleeps in WaitLocked, which
 * releases the lock so that the loop thread can run callbacks; these change the shared state and
 * call Signal, and the caller then tests its condition again. ListSources follows this path for
 * three requests at once, after ConnectLocked has supplied a ready context. RunInLoop goes the
 * other way and hands a function to the loop thread.
 */
#include "platform/audio/PulseServer.h"

#include <sys/time.h>

#include <utility>

namespace {

// The application's identity in the server's stream and client lists (and so in the desktop's
// sound settings).
pa_proplist* ApplicationProperties() {
    pa_proplist* pProps = pa_proplist_new();
    pa_proplist_sets(pProps, PA_PROP_APPLICATION_NAME, "Orvane");
    pa_proplist_sets(pProps, PA_PROP_APPLICATION_ID, "orvane");
    pa_proplist_sets(pProps, PA_PROP_APPLICATION_ICON_NAME, "orvane");
    return pProps;
}

bool Ready(pa_context* pContext) {
    return pContext && pa_context_get_state(pContext) == PA_CONTEXT_READY;
}

// True once connecting has ended either way; the states in between (connecting, authorizing,
// setting the name) count as good but not ready, so a waiter keeps waiting.
bool Finished(pa_context* pContext) {
    const pa_context_state_t state = pa_context_get_state(pContext);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

// What the list callbacks fill in, on the loop thread; read by the waiting caller.
struct ListRequest {
    PulseServer* pServer;
    PulseServer::Listing listing;
    std::vector<PulseServer::Source> monitors;
    // One for each request ListSources starts: server, sources and sinks. Each must reach Done
    // exactly once, or the wait runs into its timeout.
    int nPending = 3;
    bool bFailed = false;
};

void Done(ListRequest* pRequest, int eol) {
    if (eol < 0)
        pRequest->bFailed = true;
    --pRequest->nPending;
    pRequest->pServer->Signal();
}

// libpulse calls this once per source with eol 0, then a last time with eol positive at the end or
// negative on error. That last call carries no source, so eol is tested before pInfo is read.
void OnSource(pa_context*, const pa_source_info* pInfo, int eol, void* pUser) {
    auto* pRequest = static_cast<ListRequest*>(pUser);
    if (eol != 0) {
        Done(pRequest, eol);
        return;
    }
    // Monitors are listed once per sink, under the sink's name, after the capture sources.
    if (pInfo->monitor_of_sink != PA_INVALID_INDEX)
        return;
    pRequest->listing.sources.push_back(
        {QString::fromUtf8(pInfo->description ? pInfo->description : pInfo->name), pInfo->name,
         std::string(), pInfo->channel_map, pInfo->sample_spec.format, pInfo->sample_spec.rate});
}

void OnSink(pa_context*, const pa_sink_info* pInfo, int eol, void* pUser) {
    auto* pRequest = static_cast<ListRequest*>(pUser);
    if (eol != 0) {
        Done(pRequest, eol);
        return;
    }
    // A sink without a monitor source offers nothing to record, so it gets no entry.
    if (pInfo->monitor_source == PA_INVALID_INDEX || !pInfo->monitor_source_name)
        return;
    pRequest->monitors.push_back(
        {QStringLiteral("Monitor of ") +
             QString::fromUtf8(pInfo->description ? pInfo->description : pInfo->name),
         pInfo->monitor_source_name, pInfo->name, pInfo->channel_map, pInfo->sample_spec.format,
         pInfo->sample_spec.rate});
}

void OnServer(pa_context*, const pa_server_info* pInfo, void* pUser) {
    auto* pRequest = static_cast<ListRequest*>(pUser);
    if (pInfo && pInfo->default_sink_name)
        pRequest->listing.defaultSink = pInfo->default_sink_name;
    // Server information comes in a single call without an eol, so a null pInfo is translated into
    // the error value Done expects.
    Done(pRequest, pInfo ? 1 : -1);
}

} // namespace

PulseServer::PulseServer(std::string server) : _server(std::move(server)) {
    _pLoop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(_pLoop, "orvane-pulse");
    pa_threaded_mainloop_start(_pLoop);
}

PulseServer::~PulseServer() {
    {
        // The lock has to be released before the loop is stopped: stopping joins the loop thread,
        // which needs the lock to finish.
        Lock lock(*this);
        DropContextLocked();
    }
    pa_threaded_mainloop_stop(_pLoop);
    pa_threaded_mainloop_free(_pLoop);
}

PulseServer::Lock::Lock(PulseServer& server) : _pLoop(server._pLoop) {
    pa_threaded_mainloop_lock(_pLoop);
}

PulseServer::Lock::~Lock() {
    pa_threaded_mainloop_unlock(_pLoop);
}

bool PulseServer::InLoopThread() const {
    return pa_threaded_mainloop_in_thread(_pLoop) != 0;
}

void PulseServer::Signal() {
    pa_threaded_mainloop_signal(_pLoop, 0);
}

void PulseServer::OnContextState(pa_context*, void* pUser) {
    static_cast<PulseServer*>(pUser)->Signal();
}

void PulseServer::DropContextLocked() {
    if (!_pContext)
        return;
    // Disconnecting changes the context's state, so the callback is removed first to keep it from
    // being called during the teardown.
    pa_context_set_state_callback(_pContext, nullptr, nullptr);
    pa_context_disconnect(_pContext);
    pa_context_unref(_pContext);
    _pContext = nullptr;
}

QString PulseServer::ConnectError() {
    Lock lock(*this);
    return _connectError;
}

pa_context* PulseServer::ConnectLocked() {
    if (Ready(_pContext)) {
        _connectError.clear();
        return _pContext;
    }
    if (_pContext && !PA_CONTEXT_IS_GOOD(pa_context_get_state(_pContext)))
        DropContextLocked(); // the server went away: a context cannot reconnect, make a new one
    if (!_pContext) {
        pa_proplist* pProps = ApplicationProperties();
        _pContext =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(_pLoop), "Orvane", pProps);
        // The context took its own copy of the properties, so the list is freed whether or not the
        // context was made.
        pa_proplist_free(pProps);
        if (!_pContext) {
            _connectError = QStringLiteral("the client library could not make a connection");
            return nullptr;
        }
        pa_context_set_state_callback(_pContext, &PulseServer::OnContextState, this);
        if (pa_context_connect(_pContext, _server.empty() ? nullptr : _server.c_str(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            _connectError = QString::fromUtf8(pa_strerror(pa_context_errno(_pContext)));
            DropContextLocked();
            return nullptr;
        }
    }
    pa_context* pContext = _pContext;
    WaitLocked([pContext] { return Finished(pContext); }, kConnectTimeout);
    if (Ready(_pContext)) {
        _connectError.clear();
        return _pContext;
    }
    // Not ready but finished means the connection failed and libpulse has a reason; otherwise the
    // wait timed out, and 3000 ms is reported as 3 s.
    _connectError = Finished(_pContext)
                        ? QString::fromUtf8(pa_strerror(pa_context_errno(_pContext)))
                        : QStringLiteral("the server did not answer within %1 s")
                              .arg(kConnectTimeout.count() / 1000);
    // Failed or still connecting after the timeout (a server that accepts but never answers):
    // the next call starts over.
    DropContextLocked();
    return nullptr;
}

std::optional<PulseServer::Listing> PulseServer::ListSources() {
    Lock lock(*this);
    pa_context* pContext = ConnectLocked();
    if (!pContext)
        return std::nullopt;
    ListRequest request{this, {}, {}};
    pa_operation* operations[] = {
        pa_context_get_server_info(pContext, &OnServer, &request),
        pa_context_get_source_info_list(pContext, &OnSource, &request),
        pa_context_get_sink_info_list(pContext, &OnSink, &request),
    };
    // A request that could not be started will never call back, so it is counted here as finished
    // and failed.
    for (pa_operation* pOperation : operations)
        if (!pOperation)
            Done(&request, -1);
    // Losing the connection also ends the wait, since OnContextState signals it; the requests
    // still pending then make the listing fail below.
    WaitLocked([&] { return request.nPending <= 0 || !Ready(pContext); }, kRequestTimeout);
    // A request still running must not call back into the finished one on this stack.
    for (pa_operation* pOperation : operations) {
        if (!pOperation)
            continue;
        if (pa_operation_get_state(pOperation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(pOperation);
        pa_operation_unref(pOperation);
    }
    if (request.nPending > 0 || request.bFailed)
        return std::nullopt;
    // Monitors go last whichever list answered first: two capture sources and one sink give
    // positions 0 and 1 for the sources and 2 for the monitor.
    for (Source& monitor : request.monitors)
        request.listing.sources.push_back(std::move(monitor));
    return std::move(request.listing);
}

// The threaded loop's wait has no timeout of its own, so a timer event on the loop sets a flag and
// signals when the time is up.
bool PulseServer::WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done())
        return true;
    struct Timer {
        PulseServer* pServer;
        bool bFired = false;
    } timer{this};
    timeval when{};
    gettimeofday(&when, nullptr);
    pa_timeval_add(&when,
                   static_cast<pa_usec_t>(
                       std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()));
    pa_mainloop_api* pApi = pa_threaded_mainloop_get_api(_pLoop);
    pa_time_event* pEvent = pApi->time_new(
        pApi, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* pUser) {
            auto* pTimer = static_cast<Timer*>(pUser);
            pTimer->bFired = true;
            pTimer->pServer->Signal();
        },
        &timer);
    // A signal may be meant for another waiter or another change, so both conditions are tested
    // again after each wake-up.
    while (!done() && !timer.bFired)
        pa_threaded_mainloop_wait(_pLoop);
    // The event points at timer on this stack, so it must be freed before returning; the lock is
    // held here, which keeps its callback from running meanwhile.
    pApi->time_free(pEvent);
    // Asked afresh, so a condition that came true just as the timer fired still counts as success.
    return done();
}

void PulseServer::RunInLoop(const std::function<void()>& f) {
    // Waiting below on the loop thread itself would never end, because that thread is the one that
    // has to run the job.
    if (InLoopThread()) {
        f();
        return;
    }
    struct Job {
        const std::function<void()>* pF;
        PulseServer* pServer;
        bool bDone = false;
    } job{&f, this};
    Lock lock(*this);
    pa_mainloop_api_once(
        pa_threaded_mainloop_get_api(_pLoop),
        [](pa_mainloop_api*, void* pUser) {
            auto* pJob = static_cast<Job*>(pUser);
            (*pJob->pF)();
            pJob->bDone = true;
            pJob->pServer->Signal();
        },
        &job);
    // No timeout here: the queued callback uses job and f through pointers, so this frame must
    // stay alive until it has run.
    while (!job.bDone)
        pa_threaded_mainloop_wait(_pLoop);
}
