#pragma once
// One libevent event base of a controller: a single buffered channel, signal
// events, user-triggered and plain read events, and the loop control of the
// restore road (run until broken, poll once, break, break once the output has
// drained). Not thread-safe: used only on the thread that runs its loop.

#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/listener.h>

#include <list>
#include <memory>
#include <string>

namespace Protocol {

class EventHelper;

struct flushbuf_callback_context {
    void* userData = nullptr;
    void (*callback)(void*) = nullptr;
    EventHelper* helper = nullptr;
};

class EventHelper {
public:
    // Buffer selectors of GetBufSize and HasDataInBuf.
    enum { BUF_INPUT = 1, BUF_OUTPUT = 2 };

    typedef void (*EventCallback)(evutil_socket_t, short, void*);

    EventHelper();
    explicit EventHelper(event_base* base);
    ~EventHelper();
    EventHelper(const EventHelper&) = delete;
    EventHelper& operator=(const EventHelper&) = delete;

    void FreeAllEvent();
    void FreeSignalEvent();
    void FreeAllListener();
    int ClearAfterFork();

    int StartLoop();
    int LoopOnce();
    int BreakLoop();
    int StopLoop(bool flush);
    int ExecAfterBufFlush(void (*callback)(void*), void* userData);
    static void flushbuf_cb(void* helper);
    bool BufCleanCB(flushbuf_callback_context* ctx);

    int CreateChannel(int fd, bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                      bufferevent_event_cb eventCb, void* arg);
    int AddBufEvent(int fd, bufferevent_data_cb readCb, bufferevent_event_cb eventCb, void* arg);
    int AddBufEvent(int fd, bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                    bufferevent_event_cb eventCb, void* arg);
    bool ChgBufEvent(bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                     bufferevent_event_cb eventCb, void* arg);
    bufferevent* GetBufEvent() const { return _bev; }
    int Write(const void* data, int len);
    bool EnableBufEvent(short events);
    bool DisableBufEvent(short events);
    int GetFD(int& fd);
    size_t GetBufSize(int which);
    bool SetWaterMark(short events, size_t low, size_t high);
    bool HasDataInBuf(int which);
    int DisConnect();
    bool isSSLConnection() const { return _isSSL; }
    // No channel of this system is TLS: always false, `out` untouched.
    bool GetCertFingerPrint(std::string& out);

    // SIGTERM is not taken from the process: it arrives through the permanent
    // cancel handler (cancel_signal.h) and reaches `callback` as a signal would.
    // So do SIGINT and SIGHUP in a program that ends on them; they reach
    // `callback` as the SIGTERM of a cancel.
    int AddSignalEvent(int signum, EventCallback callback, void* arg);
    int AddUserTriggerEvent(EventCallback callback, void* arg, event** out);
    int TriggerEvent(event* ev);
    int TriggerTimedEvent(event* ev, int seconds);
    int UnTriggerEvent(event* ev);
    int CreateNoBufReadChannel(int fd, EventCallback callback, void* arg, event** out);

    event_base* GetBase() const { return _base; }

    // Routes libevent's own log lines into the program log.
    static void EnableDebug(bool on);
    static void eventlog_cb(int severity, const char* msg);

private:
    struct CancelRelay;
    struct SignalEvent {
        event* ev = nullptr;
        std::unique_ptr<CancelRelay> relay;
    };

    int newChannel(int fd, bufferevent_data_cb readCb, bufferevent_data_cb writeCb,
                   bufferevent_event_cb eventCb, void* arg);
    int addCancelEvent(EventCallback callback, void* arg);
    bool hasCancelEvent() const;
    static void cancelRelayCb(evutil_socket_t fd, short events, void* relay);
    static void wqueue_clean_cb(bufferevent* bev, void* ctx);
    static void wqueue_event_cb(bufferevent* bev, short events, void* ctx);

    std::list<event*> _events;
    std::list<SignalEvent> _signalEvents;
    std::list<evconnlistener*> _listeners;
    event_base* _base = nullptr;
    bufferevent* _bev = nullptr;
    bool _ownsBase = false;
    bool _isSSL = false;
    flushbuf_callback_context _flushCtx;
    bufferevent_data_cb _savedReadCb = nullptr;
    bufferevent_data_cb _savedWriteCb = nullptr;
    bufferevent_event_cb _savedEventCb = nullptr;
    void* _savedArg = nullptr;
};

}  // namespace Protocol
