/*
 * Wraps one libevent event base for the protocol processes. The base holds at most one buffered
 * socket channel (_bev), plain events kept for freeing, listeners, and signal events. The base is
 * either created here and owned, or borrowed from the caller, and only an owned base is freed.
 * Signals taken by the process-wide cancel handler are not registered with libevent. Instead they
 * are relayed through that handler's wake descriptor to the caller's callback. StopLoop with flush
 * swaps the channel's callbacks until its output drains, then restores them and breaks the loop.
 */
#include "ovrededup/protocol/event_helper.h"

#include <event2/buffer.h>
#include <signal.h>
#include <unistd.h>

#include "base/logging.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "ovrededup/protocol/debug_helper.h"

namespace Protocol {

// Carries the caller's callback and argument for the cancel relay. It is owned by its SignalEvent
// entry, so it lives as long as that event.
struct EventHelper::CancelRelay {
    EventCallback callback;
    void* arg;
};

EventHelper::EventHelper()
{
    // Installed in both constructors, before any signal event can be added.
    CancelSignal::install();
    _base = event_base_new();
    if (!_base) {
        PROTO_LOG("failed to create event base");
        return;
    }
    // Only a base created here is freed by the destructor.
    _ownsBase = true;
}

// A borrowed base, possibly null, is used but never freed; with a null base, methods that need one
// fail with -1.
EventHelper::EventHelper(event_base* base) : _base(base)
{
    CancelSignal::install();
}

EventHelper::~EventHelper()
{
    // Events and listeners are freed before the channel and before the base they belong to.
    FreeAllEvent();
    FreeAllListener();
    if (_bev) {
        bufferevent_free(_bev);
        _bev = nullptr;
    }
    if (_base && _ownsBase) {
        event_base_free(_base);
    }
}

void EventHelper::FreeAllEvent()
{
    // Signal events are freed first; their relays go with the cleared vector.
    FreeSignalEvent();
    for (event* ev : _events) {
        event_free(ev);
    }
    _events.clear();
}

void EventHelper::FreeSignalEvent()
{
    for (SignalEvent& sig : _signalEvents) {
        event_free(sig.ev);
    }
    _signalEvents.clear();
}

void EventHelper::FreeAllListener()
{
    for (evconnlistener* listener : _listeners) {
        evconnlistener_free(listener);
    }
    _listeners.clear();
}

int EventHelper::ClearAfterFork()
{
    // The parent's events are freed before event_reinit rebuilds the base's backend state in the
    // child. The channel is kept.
    FreeAllEvent();
    if (!_base) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    if (event_reinit(_base) < 0) {
        PROTO_LOG("failed to reinit event base after fork");
        return -1;
    }
    return 0;
}

int EventHelper::StartLoop()
{
    if (!_base) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    if (event_base_dispatch(_base) < 0) {
        PROTO_LOG("Some error occurred [%u]", static_cast<unsigned>(getpid()));
        return -1;
    }
    return 0;
}

int EventHelper::LoopOnce()
{
    if (!_base) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    // EVLOOP_NONBLOCK runs only the callbacks that are already ready and returns without waiting.
    if (event_base_loop(_base, EVLOOP_ONCE | EVLOOP_NONBLOCK) < 0) {
        PROTO_LOG("failed to start loop once: [%u]", static_cast<unsigned>(getpid()));
        return -1;
    }
    return 0;
}

int EventHelper::BreakLoop()
{
    // Unlike StopLoop(true), this never waits for pending output.
    if (!_base || event_base_loopbreak(_base) != 0) {
        PROTO_LOG("failed to break libevent looping: pid = [%u]", static_cast<unsigned>(getpid()));
        return -1;
    }
    return 0;
}

int EventHelper::StopLoop(bool flush)
{
    if (!_base) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    // With a channel, the loop breaks only after the output has been written. ExecAfterBufFlush
    // calls flushbuf_cb at once when the buffer is already empty.
    if (_bev && flush) {
        ExecAfterBufFlush(flushbuf_cb, this);
        return 0;
    }
    if (event_base_loopbreak(_base) != 0) {
        PROTO_LOG("failed to stop libevent looping: pid = [%u]", static_cast<unsigned>(getpid()));
        return -1;
    }
    return 0;
}

void EventHelper::flushbuf_cb(void* helper)
{
    if (!helper) {
        PROTO_LOG("BUG: No param provide");
        return;
    }
    // false, so this second pass breaks the loop instead of waiting again.
    static_cast<EventHelper*>(helper)->StopLoop(false);
}

int EventHelper::ExecAfterBufFlush(void (*callback)(void*), void* userData)
{
    if (!_base || !_bev || !callback) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    // With empty output nothing would trigger the write callback, so the callback runs now.
    if (evbuffer_get_length(bufferevent_get_output(_bev)) == 0) {
        callback(userData);
        return 0;
    }
    _flushCtx.userData = userData;
    _flushCtx.callback = callback;
    _flushCtx.helper = this;
    // The channel's own callbacks are saved so that BufCleanCB can put them back once the write
    // callback reports the drain.
    bufferevent_getcb(_bev, &_savedReadCb, &_savedWriteCb, &_savedEventCb, &_savedArg);
    // Until the output has drained nothing is read and channel events are ignored.
    bufferevent_setcb(_bev, nullptr, wqueue_clean_cb, wqueue_event_cb, &_flushCtx);
    return 0;
}

bool EventHelper::BufCleanCB(flushbuf_callback_context* ctx)
{
    if (!ctx || !_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return false;
    }
    if (gDebugLvl >= 2) {
        PROTO_LOG("output queue has been cleaned");
    }
    // Restored before the callback runs, so a callback that breaks the loop leaves the channel
    // with its own callbacks.
    bufferevent_setcb(_bev, _savedReadCb, _savedWriteCb, _savedEventCb, _savedArg);
    _savedReadCb = nullptr;
    _savedWriteCb = nullptr;
    _savedEventCb = nullptr;
    _savedArg = nullptr;
    // The callback may stop the loop or free this helper's channel: run it last.
    flushbuf_callback_context run = *ctx;
    *ctx = flushbuf_callback_context();
    run.callback(run.userData);
    return true;
}

void EventHelper::wqueue_clean_cb(bufferevent*, void* ctx)
{
    flushbuf_callback_context* flush = static_cast<flushbuf_callback_context*>(ctx);
    // helper is set only by ExecAfterBufFlush, and a context cleared by BufCleanCB has none.
    if (!flush || !flush->helper) {
        PROTO_LOG("BUG: no parameter provide");
        return;
    }
    flush->helper->BufCleanCB(flush);
}

// While the output drains, every channel event is dropped, including end of file and errors.
void EventHelper::wqueue_event_cb(bufferevent*, short, void*) {}

int EventHelper::newChannel(int fd, bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                            bufferevent_event_cb eventCb, void* arg)
{
    // With BEV_OPT_CLOSE_ON_FREE, once the channel owns the socket, freeing the channel also
    // closes it.
    bufferevent* bev = bufferevent_socket_new(_base, fd, BEV_OPT_CLOSE_ON_FREE);
    if (!bev) {
        return -1;
    }
    bufferevent_setcb(bev, readCb, writeCb, eventCb, arg);
    if (bufferevent_enable(bev, EV_READ | EV_WRITE) != 0) {
        // The socket stays the caller's: detach it before freeing the channel.
        bufferevent_setfd(bev, -1);
        bufferevent_free(bev);
        return -1;
    }
    // _bev is set only on success, so a failed attempt leaves the helper without a channel.
    _bev = bev;
    return 0;
}

int EventHelper::CreateChannel(int fd, bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                               bufferevent_event_cb eventCb, void* arg)
{
    if (!_base) {
        PROTO_LOG("BUG: bad parameter of creating buffer event for [%d]", fd);
        return -1;
    }
    // One channel per helper: a second call fails instead of replacing the first.
    if (_bev) {
        PROTO_LOG("BUG: Only 1 buffer event can be registered (%u), connect to [%d]", static_cast<unsigned>(getpid()),
                  fd);
        return -1;
    }
    if (newChannel(fd, readCb, writeCb, eventCb, arg) != 0) {
        PROTO_LOG("failed to create buffer event for [%d]", fd);
        return -1;
    }
    if (gDebugLvl >= 2) {
        PROTO_LOG("registered bev addr: [%p]", (void*)_bev);
    }
    return 0;
}

int EventHelper::AddBufEvent(int fd, bufferevent_data_cb readCb, bufferevent_event_cb eventCb, void* arg)
{
    // The channel gets no write callback.
    return AddBufEvent(fd, readCb, nullptr, eventCb, arg);
}

int EventHelper::AddBufEvent(int fd, bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                             bufferevent_event_cb eventCb, void* arg)
{
    // Same as CreateChannel apart from the order of its checks and its log text.
    if (_bev) {
        PROTO_LOG("Only 1 buffer event can be registered");
        return -1;
    }
    if (!_base) {
        PROTO_LOG("No event base is provided");
        return -1;
    }
    if (newChannel(fd, readCb, writeCb, eventCb, arg) != 0) {
        PROTO_LOG("failed to create buffer event");
        return -1;
    }
    return 0;
}

bool EventHelper::ChgBufEvent(bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                              bufferevent_event_cb eventCb, void* arg)
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return false;
    }
    // All four callbacks are replaced at once; pass the current ones to keep them.
    bufferevent_setcb(_bev, readCb, writeCb, eventCb, arg);
    return true;
}

int EventHelper::Write(const void* data, int len)
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    if (gDebugLvl >= 2) {
        PROTO_LOG("Write data into bev addr: [%p]", (void*)_bev);
    }
    // A negative length is refused before the cast to size_t, where it would become a huge size.
    if (len < 0 || bufferevent_write(_bev, data, static_cast<size_t>(len)) != 0) {
        PROTO_LOG("failed to write data into bufferevent");
        return -1;
    }
    return 0;
}

bool EventHelper::EnableBufEvent(short events)
{
    if (!_bev || bufferevent_enable(_bev, events) != 0) {
        PROTO_LOG("Failed to enable bufferevent: [%X]", (unsigned)events);
        return false;
    }
    return true;
}

bool EventHelper::DisableBufEvent(short events)
{
    if (!_bev || bufferevent_disable(_bev, events) != 0) {
        PROTO_LOG("Failed to disable bufferevent: [%X]", (unsigned)events);
        return false;
    }
    return true;
}

int EventHelper::GetFD(int& fd)
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    evutil_socket_t sock = bufferevent_getfd(_bev);
    // Fails when the channel has no socket.
    if (sock < 0) {
        return -1;
    }
    fd = sock;
    return 0;
}

size_t EventHelper::GetBufSize(int which)
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return 0;
    }
    // BUF_INPUT is checked first, so asking for both gives only the input length.
    if (which & BUF_INPUT) {
        return evbuffer_get_length(bufferevent_get_input(_bev));
    }
    if (which & BUF_OUTPUT) {
        return evbuffer_get_length(bufferevent_get_output(_bev));
    }
    return 0;
}

bool EventHelper::SetWaterMark(short events, size_t low, size_t high)
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return false;
    }
    bufferevent_setwatermark(_bev, events, low, high);
    return true;
}

bool EventHelper::HasDataInBuf(int which)
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return false;
    }
    // True if either requested buffer holds data.
    if ((which & BUF_INPUT) && evbuffer_get_length(bufferevent_get_input(_bev)) > 0) {
        return true;
    }
    return (which & BUF_OUTPUT) && evbuffer_get_length(bufferevent_get_output(_bev)) > 0;
}

int EventHelper::DisConnect()
{
    if (!_bev) {
        PROTO_LOG("BUG: no parameter provide");
        return -1;
    }
    // Freeing also closes the socket and frees the slot for a new CreateChannel or AddBufEvent.
    bufferevent_free(_bev);
    _bev = nullptr;
    return 0;
}

bool EventHelper::GetCertFingerPrint(std::string&)
{
    // Always fails: no certificate is read here.
    PROTO_LOG("failed to get peer certificate");
    return false;
}

void EventHelper::cancelRelayCb(evutil_socket_t, short, void* relay)
{
    // Drain first: a SIGTERM that lands after the take leaves a byte that wakes
    // the next turn, and its flag is then seen.
    CancelSignal::drainWake();
    // Only a pending flag leads to the relay; a wake byte alone does nothing.
    if (!CancelSignal::takePending()) {
        return;
    }
    CancelRelay* r = static_cast<CancelRelay*>(relay);
    // The callback gets SIGTERM and EV_SIGNAL, the same arguments a libevent signal event would
    // pass.
    r->callback(SIGTERM, EV_SIGNAL, r->arg);
}

int EventHelper::addCancelEvent(EventCallback callback, void* arg)
{
    const int fd = CancelSignal::wakeFd();
    // The relay is owned here until it moves into the entry, so early returns free it.
    std::unique_ptr<CancelRelay> relay(new CancelRelay{callback, arg});
    // Without a wake descriptor there is no event, and the call returns -1.
    event* ev = fd >= 0 ? event_new(_base, fd, EV_READ | EV_PERSIST, cancelRelayCb, relay.get()) : nullptr;
    if (!ev) {
        PROTO_LOG("failed to create signal event, signum: [%d], evh: [%p]", SIGTERM, (void*)this);
        return -1;
    }
    if (event_add(ev, nullptr) != 0) {
        PROTO_LOG("failed to add signal event, signum: [%d], evh: [%p]", SIGTERM, (void*)this);
        event_free(ev);
        return -1;
    }
    // A cancel raised between phases belongs to this phase.
    if (CancelSignal::isPending()) {
        // Activation runs the relay on the next loop turn even when no wake byte is waiting.
        event_active(ev, EV_READ, 0);
    }
    SignalEvent sig;
    sig.ev = ev;
    sig.relay = std::move(relay);
    _signalEvents.push_back(std::move(sig));
    return 0;
}

bool EventHelper::hasCancelEvent() const
{
    for (const SignalEvent& sig : _signalEvents) {
        // Only cancel entries carry a relay; plain signal entries leave it null.
        if (sig.relay) {
            return true;
        }
    }
    return false;
}

int EventHelper::AddSignalEvent(int signum, EventCallback callback, void* arg)
{
    if (!_base) {
        PROTO_LOG("failed to create event base");
        return -1;
    }
    // Such signals never get a libevent signal event here.
    if (CancelSignal::takes(signum)) {
        // One relay serves every signal the process-wide handler takes.
        return hasCancelEvent() ? 0 : addCancelEvent(callback, arg);
    }
    // Other signals use libevent's own signal event, persistent so that each delivery runs the
    // callback.
    event* ev = event_new(_base, signum, EV_SIGNAL | EV_PERSIST, callback, arg);
    if (!ev) {
        PROTO_LOG("failed to create signal event, signum: [%d], evh: [%p]", signum, (void*)this);
        return -1;
    }
    if (event_add(ev, nullptr) != 0) {
        PROTO_LOG("failed to add signal event, signum: [%d], evh: [%p]", signum, (void*)this);
        event_free(ev);
        return -1;
    }
    SignalEvent sig;
    sig.ev = ev;
    _signalEvents.push_back(std::move(sig));
    return 0;
}

int EventHelper::AddUserTriggerEvent(EventCallback callback, void* arg, event** out)
{
    if (!_base) {
        PROTO_LOG("BUG: no event base");
        return -1;
    }
    // With descriptor -1 and no flags, the event fires only when added with a timeout or
    // activated, once per trigger.
    event* ev = event_new(_base, -1, 0, callback, arg);
    if (!ev) {
        PROTO_LOG("failed to create signal event, evh: [%p]", (void*)this);
        return -1;
    }
    // Kept for freeing in FreeAllEvent; the caller may hold the pointer through `out` but must not
    // free it.
    _events.push_back(ev);
    if (out) {
        *out = ev;
    }
    return 0;
}

int EventHelper::TriggerEvent(event* ev)
{
    return TriggerTimedEvent(ev, 0);
}

int EventHelper::TriggerTimedEvent(event* ev, int seconds)
{
    if (!ev) {
        PROTO_LOG("BUG: no event provide");
        return -1;
    }
    // Zero seconds fires on the next loop turn. Adding an event that is already pending resets its
    // timer.
    struct timeval tv = {seconds, 0};
    if (event_add(ev, &tv) != 0) {
        PROTO_LOG("Failed to add event timer");
        return -1;
    }
    return 0;
}

int EventHelper::UnTriggerEvent(event* ev)
{
    if (!ev) {
        PROTO_LOG("BUG: no event provide");
        return -1;
    }
    // Deleting stops a pending timer; the event stays allocated and can be triggered again.
    return event_del(ev) == 0 ? 0 : -1;
}

int EventHelper::CreateNoBufReadChannel(int fd, EventCallback callback, void* arg, event** out)
{
    if (!_base) {
        PROTO_LOG("BUG: bad parameter of creating buffer event for [%d]", fd);
        return -1;
    }
    // Unbuffered: the callback reads the descriptor itself, and the event is persistent so it
    // stays armed after each call.
    event* ev = event_new(_base, fd, EV_READ | EV_PERSIST, callback, arg);
    if (!ev) {
        PROTO_LOG("failed to create buffer event for [%d]", fd);
        return -1;
    }
    if (event_add(ev, nullptr) != 0) {
        PROTO_LOG("failed to add fd event, sockfd: [%d]", fd);
        event_free(ev);
        return -1;
    }
    _events.push_back(ev);
    if (out) {
        *out = ev;
    }
    return 0;
}

void EventHelper::EnableDebug(bool on)
{
    // libevent's log callback is process-wide, not per base; null restores libevent's default
    // logging.
    event_set_log_callback(on ? eventlog_cb : nullptr);
}

void EventHelper::eventlog_cb(int severity, const char* msg)
{
    // msg may be null, so an empty string is printed in its place.
    PROTO_LOG("libevent: severity: [%d], msg: [%s]", severity, msg ? msg : "");
}

}  // namespace Protocol
