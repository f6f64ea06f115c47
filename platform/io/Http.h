#pragma once
// HTTP requests on the event thread: transfers run inside libcurl's multi interface, which the
// frame loop drives with one poll() per frame; replies reach their listeners from poll(), never
// from another thread. TLS certificates and host names are always verified; only http and https are
// spoken, and a redirect is followed only while it stays on the origin (scheme, host and port) asked.

#include "platform/core/Value.h"

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The most a reply's body may hold, counted as decoded (after gzip): far above any document or page
// the program asks for.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 20;

struct HttpRequest {
    std::string url;
    std::string method = "GET";  // GET, POST, PUT (HEAD and DELETE work too)
    HttpHeaders headers;
    std::string body;            // sent with POST and PUT
    double timeoutSeconds = 30;  // the whole transfer; 0: none
    // A reply body beyond this many bytes (decoded) ends the transfer as an error, while it arrives,
    // so that a faulty or hostile server cannot fill the memory.
    std::size_t maxBodyBytes = kMaxReplyBytes;
    // The body is JSON for the caller: it is decoded away from the frame loop and the reply comes with
    // it in `json` (see HttpClient for when).
    bool decodeJson = false;
    // When set, the reply's body is saved to this file (written beside it, then renamed over it) and
    // the reply's `response` names the file instead of holding the body.
    struct Download {
        std::string path;           // full path of the file
        std::string filename;       // as the caller named it
        std::string baseDirectory;  // the folder's name, as the caller named it
    };
    std::optional<Download> download;
};

struct HttpReply {
    std::int64_t requestId = 0;
    std::string url;
    // True when no HTTP answer came (refused, unreachable, timed out, cancelled, a failed save).
    // An answer with status 404 or 500 is not an error.
    bool isError = false;
    int status = -1;          // HTTP status; -1 when there was no answer
    std::string response;     // the body, or the error text when isError
    HttpHeaders headers;      // of the final answer, in arrival order, names as sent
    bool downloaded = false;  // the body went to the request's download file
    std::optional<HttpRequest::Download> download;
    // With decodeJson, for an answer: the body decoded; nothing when it is not a whole JSON text.
    std::optional<mv::Value> json;

    // The first header of that name, compared without letter case.
    std::optional<std::string> header(std::string_view name) const;
    // The reply as the program's event record: {name = "networkRequest", phase = "ended", requestId,
    // url, isError, status, response, headers = {name = value}}; for a download `response` is
    // {filename, baseDirectory}.
    mv::TablePtr toEvent() const;
};

using HttpListener = std::function<void(const HttpReply&)>;

class HttpClient {
public:
    // Polls after its request that a repeatable client answers it: the next frame's.
    static constexpr std::uint64_t kRepeatableAnswerPolls = 1;
    // How long one poll of a repeatable client waits, at most, for the answers due in it; an answer
    // not in by then is the network's failure.
    static constexpr int kRepeatableWaitMs = 10000;

    // `repeatable` (headless runs): a request made between polls P and P + 1 is answered in poll
    // P + kRepeatableAnswerPolls, never earlier, that poll waiting for its answer (and its decoding)
    // up to kRepeatableWaitMs; answers due in one poll come in the order they were asked. So the same
    // requests to the same served documents give the same answers at the same polls, whatever the
    // machine's speed. Otherwise answers come with the first poll that finds them done, and no poll
    // waits unless asked to.
    // `waitMs`: the wait of a repeatable poll (tests shorten it).
    explicit HttpClient(bool repeatable = false, int waitMs = kRepeatableWaitMs);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a transfer; the listener is called once, from a later poll(). Answers the request's id.
    // A request that cannot even start (a malformed method) is answered as an error on the next poll.
    std::int64_t request(HttpRequest request, HttpListener listener);
    // The same for a listener value: called with the event record of HttpReply::toEvent.
    std::int64_t request(HttpRequest request, mv::Value listener);
    // Stops a transfer; its listener is not called.
    void cancel(std::int64_t requestId);

    // The per-frame step: moves every transfer on, then calls the listeners of those answered, in
    // the order they finished (repeatable: in the order asked). With waitMs > 0 it first waits up to
    // that long for network activity (tests that wait for a reply).
    void poll(int waitMs = 0);
    // Waits up to `maxWaitMs` for every transfer started so far to finish and its body to be decoded;
    // their listeners are still called by the next poll(). A window's first frame does this, so that
    // the answers of a host that answers at once are in before the first screen asks for them.
    void settle(int maxWaitMs);
    bool repeatable() const { return repeatable_; }
    // Transfers started and not yet answered.
    std::size_t pending() const { return transfers_.size() + decoding_.size(); }

private:
    struct Transfer;
    struct Decoding {
        HttpReply reply;
        HttpListener listener;
        std::future<std::optional<mv::Value>> result;  // none when the body is not decoded
        std::uint64_t duePoll = 0;
    };
    void finish(Transfer& t, int curlCode);
    bool followRedirect(Transfer& t);
    // Moves the transfers on without waiting; the finished ones go to `done` or, when their body is
    // decoded or their answer is not due yet, to decoding_.
    void collect(std::vector<std::pair<HttpReply, HttpListener>>& done);
    // Waits for every transfer due in this poll, failing those not in within the wait.
    void awaitDue();

    void* multi_ = nullptr;
    bool repeatable_ = false;
    int waitMs_ = kRepeatableWaitMs;
    std::uint64_t polls_ = 0;
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::pair<HttpReply, HttpListener>> failedToStart_;
    std::vector<Decoding> decoding_;
};

}  // namespace platform
