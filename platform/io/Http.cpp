/*
 * Runs HTTP and HTTPS requests on one libcurl multi handle and hands their replies to listeners
 * from poll. A request becomes a Transfer in transfers_; collect drives libcurl, follows redirects
 * within the same origin and turns each finished transfer into a reply, which either joins the
 * batch being delivered or waits in decoding_ for its JSON or its due poll. Requests refused at
 * the start wait in failedToStart_, which the next poll delivers first. A repeatable client ties
 * each network answer to a poll number fixed when it was asked, and awaitDue blocks for answers
 * that are late. These queues have no lock and only the JSON decoding runs on another thread, so
 * one thread must make the calls.
 */
#include "platform/io/Http.h"

#include "platform/core/AsciiCase.h"
#include "platform/core/Events.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <curl/curl.h>
#include <iterator>

namespace platform {
namespace {

// Strips spaces and tabs in front, and line ends as well at the back, because header lines arrive
// with their CRLF: " text/html\r\n" gives "text/html".
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// Header names and values go on the wire as they are: a line break inside would start a new header.
bool safeHeaderText(const std::string& s) {
    return s.find_first_of("\r\n") == std::string::npos;
}

constexpr int kMaxRedirects = 8;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Scheme, host and port (the scheme's own when none is written) of an absolute address; empty when
// it is none.
std::string originOf(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    // The first part that cannot be had ends the chain and leaves the origin empty; the pointers
    // not reached stay null, which curl_free accepts.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        origin = lower(scheme) + "://" + lower(host) + ":" + port;
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return origin;
}

}  // namespace

// Answers the first match in the order received, so of a header sent twice only the first value is
// seen here.
std::optional<std::string> HttpReply::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return v;
    return std::nullopt;
}

mv::TablePtr HttpReply::toEvent() const {
    auto e = makeEvent("networkRequest");
    e->set("phase", "ended");
    e->set("requestId", static_cast<double>(requestId));
    e->set("url", url);
    e->set("isError", isError);
    e->set("status", status);
    // Only a download that was really saved is described by its file; one that failed to save
    // still has its error text in response, and that is sent instead.
    if (downloaded && download) {
        e->set("response",
               mv::record({{"filename", download->filename}, {"baseDirectory", download->baseDirectory}}));
    } else {
        e->set("response", response);
    }
    auto h = mv::table();
    for (const auto& [k, v] : headers)
        h->set(k, v);
    e->set("headers", h);
    return e;
}

// One request under way. libcurl holds this object's address (private pointer, callback data,
// error buffer), so it must not move while the handle lives; the map therefore owns it through a
// unique_ptr.
struct HttpClient::Transfer {
    std::int64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    HttpListener listener;
    HttpReply reply;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Tells a transfer stopped by the size limit from other write failures, which libcurl reports
    // with the same code.
    bool tooLarge = false;
    std::string currentUrl;  // where the transfer now asks: the request's address, or a redirect's
    int redirects = 0;
    std::string refused;        // why an answer was not taken (a redirect not followed)
    std::uint64_t duePoll = 0;  // repeatable: the poll that answers it

    // Whoever destroys a Transfer must have taken its handle out of the multi handle first. The
    // handle goes before the header list and the error buffer, since it still refers to both.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    // Gathers the body in memory up to the limit, which itself is allowed: with maxBodyBytes 100
    // and 90 bytes held, a piece of 10 is kept and a piece of 11 ends the transfer.
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (t->reply.response.size() + size * count > t->request.maxBodyBytes) {
            t->tooLarge = true;
            return 0;  // libcurl ends the transfer
        }
        t->reply.response.append(data, size * count);
        return size * count;
    }

    // Called by libcurl with one whole header line at a time, not NUL-terminated, hence the view
    // with an explicit length.
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto& reply = static_cast<Transfer*>(self)->reply;
        const std::string_view line(data, size * count);
        // Every answer of the exchange (redirects, "100 Continue") starts with its status line:
        // keep only the headers of the last one.
        if (line.rfind("HTTP/", 0) == 0) {
            reply.headers.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            reply.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        return size * count;
    }
};

// libcurl counts its global initialisations, so each client pairs one here with one cleanup in its
// destructor.
HttpClient::HttpClient(bool repeatable, int waitMs) : repeatable_(repeatable), waitMs_(waitMs) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

// The order matters: handles leave the multi handle, then are cleaned up with their transfers, and
// only then does the multi handle itself go. No listener is called for what was still pending.
HttpClient::~HttpClient() {
    for (auto& [id, t] : transfers_)
        curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    decoding_.clear();  // waits for decodings still running
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
}

// Wraps the listener value in a function that turns the reply into a "networkRequest" event, so
// both kinds of listener share the path below.
std::int64_t HttpClient::request(HttpRequest request, mv::Value listener) {
    return this->request(std::move(request), [listener = std::move(listener)](const HttpReply& reply) {
        EventDispatcher::callListener(listener, "networkRequest", reply.toEvent());
    });
}

// The id is given out before anything is checked, so a refused request has one too and its failure
// reaches the listener like any other reply.
std::int64_t HttpClient::request(HttpRequest request, HttpListener listener) {
    const std::int64_t id = nextId_++;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    t->listener = std::move(listener);
    t->reply.requestId = id;
    t->reply.url = t->request.url;
    t->reply.download = t->request.download;
    t->currentUrl = t->request.url;
    // Counted from the last poll made: a request asked after poll 10 is due at poll 10 +
    // kRepeatableAnswerPolls, however fast the network is.
    t->duePoll = polls_ + kRepeatableAnswerPolls;

    // Queues the failure for the next poll rather than calling the listener from inside request,
    // where the caller does not have the id yet. The Transfer, with any handle already made, is
    // freed when request returns.
    auto refuse = [&](const std::string& why) {
        t->reply.isError = true;
        t->reply.response = why;
        failedToStart_.emplace_back(std::move(t->reply), std::move(t->listener));
        return id;
    };

    std::string method = t->request.method;
    // Letters in either case are accepted, so "get" works. Anything else is refused, which keeps
    // spaces and line breaks out of the request line.
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (method.empty() ||
        !std::all_of(method.begin(), method.end(), [](unsigned char c) { return std::isupper(c); }))
        return refuse("bad method '" + t->request.method + "'");
    for (const auto& [k, v] : t->request.headers)
        if (!safeHeaderText(k) || !safeHeaderText(v) || k.empty() || k.find(':') != std::string::npos)
            return refuse("bad header '" + k + "'");

    CURL* easy = curl_easy_init();
    if (!easy) return refuse("cannot start a transfer");
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
    // Lets collect find the Transfer again from the bare handle that libcurl reports as finished.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An address with another scheme is not refused here: the transfer fails in libcurl and
    // collect reports it.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by followRedirect, which keeps them on the origin asked.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Zero or less sets no overall limit; 2 seconds become 2000 ms.
    if (t->request.timeoutSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t->request.timeoutSeconds * 1000));

    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells libcurl to expect no body; with only the method's name changed it would wait for
        // one.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // POST and PUT set a body even when it is empty, so a length of 0 is sent; another method,
        // such as DELETE, gets one only when there is something to send. A body given with GET or
        // HEAD is not sent.
        if (method == "POST" || method == "PUT" || !t->request.body.empty()) {
            // The size must be set before the copy is made: libcurl then copies that many bytes
            // instead of stopping at the first NUL.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request.body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, t->request.body.c_str());
        }
        // Setting a body makes the request a POST, so every other method has to put its own name
        // over that.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // No "Expect: 100-continue" round trip on larger bodies.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    for (const auto& [k, v] : t->request.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        const std::string line = v.empty() ? k + ";" : k + ": " + v;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // libcurl does not copy the list, which is why the Transfer keeps it until the handle is gone.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return refuse("cannot start a transfer");
    transfers_.emplace(id, std::move(t));
    return id;
}

// Looks in each place a request can wait: under way, refused at the start, or finished and held.
// An unknown id changes nothing, and a cancelled listener is not told.
void HttpClient::cancel(std::int64_t requestId) {
    auto it = transfers_.find(requestId);
    if (it != transfers_.end()) {
        curl_multi_remove_handle(multi_, it->second->easy);
        transfers_.erase(it);
        return;
    }
    std::erase_if(failedToStart_, [&](const auto& f) { return f.first.requestId == requestId; });
    // Dropping an entry whose JSON is still being decoded blocks until that decoding ends, as the
    // future comes from std::async.
    std::erase_if(decoding_, [&](const Decoding& d) { return d.reply.requestId == requestId; });
}

// True means the same handle is under way again, so the Transfer must stay in the map. False ends
// the exchange: with refused empty the answer stands as it is, else finish makes it an error. The
// handle must already be out of the multi handle, or it could not be added again.
bool HttpClient::followRedirect(Transfer& t) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
    char* location = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (!location) return false;  // nowhere named: the redirect itself is the answer
    // Copied at once, because the text belongs to the handle, which is changed and reused below.
    // libcurl has already resolved a relative Location against the current address.
    const std::string next = location;
    const std::string to = originOf(next);
    // Whoever was asked answers, or a place of its own: never a host it points the program to.
    if (to.empty() || to != originOf(t.currentUrl)) {
        t.refused =
            "a redirect to another origin is not followed (" + (to.empty() ? "not an address" : to) + ")";
        return false;
    }
    // Counts before comparing, so eight redirects are followed and the ninth is refused.
    if (++t.redirects > kMaxRedirects) {
        t.refused = "more than " + std::to_string(kMaxRedirects) + " redirects";
        return false;
    }
    // As browsers do: 303 asks again with GET, and so do 301 and 302 after a POST; 307 and 308 repeat
    // the request as it was.
    const std::string method = lower(t.request.method);
    // A HEAD stays a HEAD after 303, and a PUT answered with 302 is sent again as a PUT. Clearing
    // the custom name is needed because it would otherwise override the GET set after it.
    if ((status == 303 && method != "head") || ((status == 301 || status == 302) && method == "post")) {
        curl_easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
        curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(t.easy, CURLOPT_URL, next.c_str());
    t.currentUrl = next;
    // The redirect's own body and error state must go: its bytes would count against maxBodyBytes
    // and appear in front of the final answer. reply.url keeps the address first asked.
    t.reply.response.clear();
    t.reply.headers.clear();
    t.tooLarge = false;
    t.errorBuffer[0] = '\0';
    if (curl_multi_add_handle(multi_, t.easy) != CURLM_OK) {
        t.refused = "cannot start a transfer";
        return false;
    }
    return true;
}

// Settles the reply once no redirect is left to follow. Status -1 marks an exchange without a
// usable answer; an HTTP status such as 404 is passed on in status and does not set isError here.
void HttpClient::finish(Transfer& t, int curlCode) {
    HttpReply& r = t.reply;
    if (curlCode == CURLE_OK && !t.refused.empty()) {
        r.isError = true;
        r.status = -1;
        r.headers.clear();
        r.response = t.refused;
        return;
    }
    if (curlCode != CURLE_OK) {
        r.isError = true;
        r.status = -1;
        r.headers.clear();
        // The size limit comes first because libcurl knows it only as a failed write; then the
        // detailed message, if libcurl left one, and last the general text for the code.
        r.response = t.tooLarge ? "reply larger than " + std::to_string(t.request.maxBodyBytes) + " bytes"
                     : t.errorBuffer[0] ? t.errorBuffer
                                        : curl_easy_strerror(static_cast<CURLcode>(curlCode));
        return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    if (t.request.download) {
        // The body goes through a side file, so a save that fails while writing leaves an earlier
        // file of that name in place. The HTTP status is kept then, and only response changes to
        // the reason.
        const IoStatus saved = files::writeAtomically(t.request.download->path, r.response);
        if (!saved.ok()) {
            r.isError = true;
            r.response = "cannot save " + t.request.download->filename + ": " + saved.reason;
            return;
        }
        r.downloaded = true;
        r.response.clear();
    }
}

// Advances the transfers without waiting and sorts out the finished ones. With a repeatable client
// nothing is put in done: every answer goes to decoding_ until its poll comes.
void HttpClient::collect(std::vector<std::pair<HttpReply, HttpListener>>& done) {
    if (transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Read before the handle is removed, since the message does not outlive that call.
        const int code = msg->data.result;
        curl_multi_remove_handle(multi_, msg->easy_handle);
        if (code == CURLE_OK && followRedirect(*t)) continue;
        auto it = transfers_.find(t->id);
        finish(*t, code);
        if (t->request.decodeJson && !t->reply.isError && !t->reply.downloaded) {
            // A large body takes a while to decode: never on the frame loop.
            auto result =
                std::async(std::launch::async, [text = t->reply.response] { return mv::json::decode(text); });
            decoding_.push_back(Decoding{std::move(t->reply), std::move(t->listener), std::move(result),
                                         repeatable_ ? t->duePoll : 0});
        } else if (repeatable_) {
            // Has no future, so its result is not valid(); poll and settle check that before they
            // touch it.
            decoding_.push_back(Decoding{std::move(t->reply), std::move(t->listener), {}, t->duePoll});
        } else {
            done.emplace_back(std::move(t->reply), std::move(t->listener));
        }
        // Must come last: it destroys the Transfer that t points to.
        transfers_.erase(it);
    }
}

// Blocks until no transfer due by this poll is still under way, or the client's waitMs_ is over.
// The deadline is shared by all of them, not counted per request.
void HttpClient::awaitDue() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs_);
    const auto anyDue = [this] {
        return std::any_of(transfers_.begin(), transfers_.end(),
                           [this](const auto& entry) { return entry.second->duePoll <= polls_; });
    };
    std::vector<std::pair<HttpReply, HttpListener>> none;  // a repeatable client keeps every answer
    while (anyDue()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            for (auto it = transfers_.begin(); it != transfers_.end();) {
                Transfer& t = *it->second;
                // Only requests due now are given up; those due at a later poll go on.
                if (t.duePoll > polls_) {
                    ++it;
                    continue;
                }
                curl_multi_remove_handle(multi_, t.easy);
                t.reply.isError = true;
                t.reply.status = -1;
                t.reply.headers.clear();
                t.reply.response = "no answer within " + std::to_string(waitMs_) + " ms";
                // Keeps its duePoll, so the poll that called this picks the failure up straight
                // away, in its place among the others.
                decoding_.push_back(Decoding{std::move(t.reply), std::move(t.listener), {}, t.duePoll});
                it = transfers_.erase(it);
            }
            return;
        }
        // Waits in slices of at most 50 ms and wakes earlier on network activity; with 120 ms left
        // and a quiet network that is 50, 50 and 20.
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 50)), nullptr);
        collect(none);
    }
}

// Lets transfers and decodings finish without calling a listener; the replies stay queued for
// poll. With maxWaitMs 0 it makes one pass and returns.
void HttpClient::settle(int maxWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    for (;;) {
        // Finished replies wait where the next poll delivers first.
        collect(failedToStart_);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The first decoding still running; finished ones and entries without a future need no
        // waiting.
        const auto undecoded = std::find_if(decoding_.begin(), decoding_.end(), [](const Decoding& d) {
            return d.result.valid() &&
                   d.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        });
        if ((transfers_.empty() && undecoded == decoding_.end()) || left.count() <= 0) return;
        if (!transfers_.empty()) {
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 20)),
                            nullptr);
        } else {
            // There is an entry to wait for here: with no transfers left, the check above would
            // have returned had none been found. The loop then looks for the next one.
            undecoded->result.wait_for(left);
        }
    }
}

// Delivers what is ready, refused requests first. The count goes up before anything else, so an
// answer due at poll 12 is delivered during the twelfth call.
void HttpClient::poll(int waitMs) {
    ++polls_;
    std::vector<std::pair<HttpReply, HttpListener>> done = std::move(failedToStart_);
    failedToStart_.clear();
    // Waits only when there is something to wait for and nothing to deliver yet.
    if (!transfers_.empty() && waitMs > 0 && done.empty())
        curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    collect(done);
    if (repeatable_) {
        awaitDue();
        // The answers due now, in the order they were asked.
        std::vector<Decoding> due;
        for (auto it = decoding_.begin(); it != decoding_.end();) {
            if (it->duePoll <= polls_) {
                due.push_back(std::move(*it));
                it = decoding_.erase(it);
            } else {
                ++it;
            }
        }
        // Ids rise with each request, so sorting by them hides the order in which the network
        // happened to finish.
        std::sort(due.begin(), due.end(),
                  [](const Decoding& a, const Decoding& b) { return a.reply.requestId < b.reply.requestId; });
        for (Decoding& d : due) {
            if (d.result.valid()) {
                try {
                    // Waits for the decoding if it still runs, beyond waitMs_ if need be: the
                    // answer belongs to this poll.
                    d.reply.json = d.result.get();
                } catch (...) {
                    d.reply.json.reset();  // out of memory while decoding: no document
                }
            }
            done.emplace_back(std::move(d.reply), std::move(d.listener));
        }
    } else {
        for (auto it = decoding_.begin(); it != decoding_.end();) {
            // Each entry of a client that is not repeatable has a future, as collect queues only
            // decodings for it. Those still running stay for a later poll.
            if (it->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++it;
                continue;
            }
            try {
                it->reply.json = it->result.get();
            } catch (...) {
                it->reply.json.reset();  // out of memory while decoding: no document
            }
            done.emplace_back(std::move(it->reply), std::move(it->listener));
            it = decoding_.erase(it);
        }
    }
    // Listeners run after the bookkeeping, so they may start or cancel requests freely.
    for (std::size_t i = 0; i < done.size(); ++i) {
        // When the second of five listeners throws, replies three to five are queued again, ahead
        // of any refusals queued meanwhile, and the exception goes on to the caller. The reply
        // whose listener threw is not delivered twice.
        try {
            if (done[i].second) done[i].second(done[i].first);
        } catch (...) {
            // The replies not yet delivered come first in the next poll.
            failedToStart_.insert(failedToStart_.begin(), std::make_move_iterator(done.begin() + i + 1),
                                  std::make_move_iterator(done.end()));
            throw;
        }
    }
}

}  // namespace platform
