/*
 * Pins down the request line of MVFB: one request is in flight, the others wait, and an answer
 * from the plug-in finishes the current one, runs its callback and starts the next. The tests call
 * the client's operations, play the plug-in's events through the rig, and compare the exact
 * plug-in calls and the JSON handed to callbacks. They make a fresh rig for a new scenario,
 * because login state, permissions, caches and the line all live in it. After `logIn` a test sees
 * its own requests alone; without it, the first request brings the launch's login with it.
 * Time-outs are driven by the manual clock.
 */
#include "mvlibrary/engagement/MVFB.h"

#include "mvlibrary/engagement/SocialRig.h"
#include "platform/device/NativeUI.h"
#include "platform/time/Clock.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using mvlibrary::MVFB;
using testing_support::Received;
using testing_support::SocialRig;
using testing_support::withCallback;
using Lines = std::vector<std::string>;

namespace {

TEST(SocialClient, OrdinaryRequestsAreServedInOrderAndAFollowUpBeforeThem) {
    SocialRig rig;
    rig.logIn();
    rig.fb->getUserInfo(MVFB::Options{.userId = "a"});
    rig.fb->getUserInfo(MVFB::Options{.userId = "b"});
    rig.fb->getUserInfo(MVFB::Options{.userId = "c"});
    rig.fb->getUserInfo(MVFB::Options{.userId = "d"});
    // `queuePush` puts this request at the head of the waiting line. It cannot overtake "a", which
    // is already in flight, so it is served second.
    rig.fb->getPermissions(MVFB::Options{.userId = "f", .queuePush = true});
    // Five requests were made, but "a" is current and does not count as waiting.
    EXPECT_EQ(rig.fb->waitingCount(), 4u);
    for (int i = 0; i < 5; ++i)
        rig.fireAnswer("{}");
    EXPECT_EQ(rig.calls(), (Lines{"request a -", "request f/permissions GET", "request b -", "request c -",
                                  "request d -"}));
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
}

TEST(SocialClient, TheFirstRequestOfALaunchLogsInThenFetchesPermissionsWhateverTheSavedFlagSays) {
    SocialRig rig;
    // Stands for a flag saved by an earlier launch: `didLogin` reports it, while `isLoggedIn`
    // speaks of this session and stays false.
    ASSERT_TRUE(mvlibrary::MVSettingsFile::of(rig.engine)->write(std::string(MVFB::kDidLoginKey), true));
    EXPECT_TRUE(rig.fb->didLogin());
    EXPECT_FALSE(rig.fb->isLoggedIn());
    Received profile;
    rig.fb->getUserInfo(withCallback(profile));
    EXPECT_EQ(rig.calls(), (Lines{"login public_profile"}));
    EXPECT_EQ(rig.plugin->calls("login")[0].args[0], mv::Value("123456789012345"));
    rig.fireLogin("tok");
    // The login is not finished until the permissions are known, so they are fetched ahead of the
    // waiting profile request.
    EXPECT_EQ(rig.calls(), (Lines{"login public_profile", "request me/permissions GET"}));
    rig.answerPermissions({"public_profile"});
    EXPECT_EQ(rig.calls(), (Lines{"login public_profile", "request me/permissions GET", "request me -"}));
    // Index 1 is the profile request, after the one for permissions. No method is passed for it,
    // which the call list shows as "-".
    EXPECT_FALSE(rig.plugin->calls("request")[1].args[1].isString()) << "the plug-in's default method";
    rig.fireAnswer(R"({"id":"7","name":"Ann"})");
    EXPECT_EQ(profile.values, Lines{R"({"id":"7","name":"Ann"})"});
    EXPECT_EQ(rig.fb->userAccessToken(), std::optional<std::string>("tok"));
    EXPECT_EQ(rig.savedSetting("kMVFBDidLogin"), mv::Value(true));
    EXPECT_TRUE(rig.fb->currentPermissions().at("public_profile"));
}

// Being declined does not stop a dialog, unlike the operations that fail when their permission is
// refused. The client must also not ask again, or a user who declines would be sent to the login
// over and over.
TEST(SocialClient, ADialogNeedingAPermissionLogsInOnceForItThenShowsWhetherGrantedOrNot) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted ? "granted" : "declined");
        SocialRig rig;
        // publish_actions is missing here, which is what makes the dialog log in first.
        rig.logIn({"public_profile"});
        Received shown;
        rig.fb->showDialog(withCallback(shown));
        EXPECT_EQ(rig.calls(), (Lines{"login public_profile,publish_actions"}));
        rig.fireLogin();
        if (granted) {
            rig.answerPermissions({"public_profile", "publish_actions"});
        } else {
            rig.answerPermissions({"public_profile"}, {"publish_actions"});
        }
        EXPECT_EQ(rig.calls(), (Lines{"login public_profile,publish_actions", "request me/permissions GET",
                                      "showDialog feed"}));
        rig.fireAnswer("fbconnect://success?post_id=1_2", "dialog");
        ASSERT_EQ(shown.values.size(), 1u);
        // A declined permission is remembered as false, not left out.
        EXPECT_EQ(rig.fb->currentPermissions().at("publish_actions"), granted);
    }
}

TEST(SocialClient, ACancelledLoginFailsTheWaitingRequestsAndClearsTheFlag) {
    SocialRig rig;
    ASSERT_TRUE(mvlibrary::MVSettingsFile::of(rig.engine)->write(std::string(MVFB::kDidLoginKey), true));
    Received post, message, profile;
    rig.fb->postToWall(withCallback(post));
    rig.fb->showMessageDialog(withCallback(message));
    rig.fb->getUserInfo(withCallback(profile));
    // The post is current while its login runs; the message and the profile wait.
    EXPECT_EQ(rig.fb->waitingCount(), 2u);
    rig.fireSession("loginCancelled");

    EXPECT_EQ(post.values, Lines{R"({"isError":true})"});
    EXPECT_EQ(message.values, Lines{R"({"isError":true})"});
    EXPECT_EQ(profile.values, Lines{"false"}) << "an operation with a result answers false";
    // The message was made after the post but its hit comes first: the waiting requests fail
    // before the one whose login was cancelled. The profile request sends no failure hit.
    EXPECT_EQ(rig.errorHits(),
              (Lines{"FB-Error (Login): loginCancelled", "FB-Request Failed (Login Failure): MV-Send Message",
                     "FB-Request Failed (Login Failure): MV-Post to Wall"}));
    EXPECT_EQ(rig.fb->waitingCount(), 0u);
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    EXPECT_FALSE(rig.fb->didLogin());
    EXPECT_EQ(rig.savedSetting("kMVFBDidLogin"), mv::Value(false));
    EXPECT_EQ(rig.calls(), Lines{"login public_profile"}) << "nothing more was asked of the plug-in";
}

// The rig is made without a social service, so no plug-in event will ever come. The client has to
// produce the failure itself, and it does so a frame later.
TEST(SocialClient, WithoutASocialServiceEveryRequestFailsOnTheNextFrame) {
    SocialRig rig(false);
    Received profile, post;
    rig.fb->getUserInfo(withCallback(profile));
    rig.fb->postToWall(withCallback(post));
    EXPECT_TRUE(profile.values.empty()) << "answered later, never inside the call";
    // One frame is enough for both: the login fails and takes the waiting post with it.
    rig.engine.runFrame();
    EXPECT_EQ(profile.values, Lines{"false"});
    EXPECT_EQ(post.values, Lines{R"({"isError":true})"});
    EXPECT_EQ(rig.errorHits(),
              (Lines{"FB-Error (Login): loginFailed", "FB-Request Failed (Login Failure): MV-Post to Wall"}));
    EXPECT_EQ(rig.savedSetting("kMVFBDidLogin"), mv::Value(false));
    // A post puts the activity indicator up while it runs; left showing after a failure, it would
    // never be taken down.
    EXPECT_FALSE(rig.engine.nativeUI().activityIndicator());
}

TEST(SocialClient, AThrowingCallbackIsPrintedAndTheNextRequestStarts) {
    SocialRig rig;
    rig.logIn();
    MVFB::Options failing;
    failing.userId = "x";
    failing.callback = [](const mv::Value&) { throw std::runtime_error("broken"); };
    rig.fb->getUserInfo(std::move(failing));
    rig.fb->getUserInfo(MVFB::Options{.userId = "y"});
    rig.fireAnswer("{}");
    // The exception is caught and printed after a tab. If it escaped, "y" would stay in the line
    // for good.
    EXPECT_TRUE(rig.saidExactly("Failed on request callback\tbroken"));
    EXPECT_EQ(rig.lastCall(), "request y -");
}

TEST(SocialClient, FriendsInTwoPagesAreGatheredThroughTheFilters) {
    SocialRig rig;
    rig.logIn({"public_profile", "user_friends"}, "tk");
    Received friends;
    rig.fb->getUserFriendsWithApp(withCallback(friends));
    // Asks for the installed field, which the filter below depends on.
    EXPECT_EQ(rig.calls(), Lines{"request me/friends?fields=name,installed&access_token=tk& GET"});
    rig.fireAnswer(R"({"data":[{"id":"1","installed":true},{"id":"2"}],
                       "paging":{"next":"https://graph.facebook.com/me/friends?after=QQ"}})");
    // The graph's address is cut from the next link, leaving a path that goes through the plug-in
    // like any other request.
    EXPECT_EQ(rig.lastCall(), "request me/friends?after=QQ& GET");
    // Callers get the whole list at once, so nothing is answered between pages.
    EXPECT_TRUE(friends.values.empty());
    rig.fireAnswer(R"({"data":[{"id":"3","installed":false},{"id":"4","installed":true}]})");
    // Entry 2 has no installed field and entry 3 has it false, so 1 and 4 remain, in page order.
    EXPECT_EQ(friends.values, Lines{R"([{"id":"1","installed":true},{"id":"4","installed":true}])"});
}

// A link to another host is not followed, and the gathered entries count as the full answer. This
// differs from a repeated link, which fails the request.
TEST(SocialClient, ANextLinkOffTheGraphServiceEndsThePagingWithWhatWasGathered) {
    SocialRig rig;
    rig.logIn();
    Received scores;
    rig.fb->getScore(withCallback(scores));
    rig.fireAnswer(R"({"data":[{"score":5}],"paging":{"next":"https://elsewhere.example/me/scores?p=2"}})");
    EXPECT_EQ(scores.values, Lines{R"([{"score":5}])"});
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
}

// A permission answer whose next link names `next` (after the graph's address), with `pad` bytes of padding.
std::string permissionPage(const std::string& next, std::size_t pad = 0) {
    // The padding sits inside the entry, so it adds to the answer's length without adding entries.
    // An empty `next` leaves the paging part out, which makes this the last page.
    return R"({"data":[{"permission":"public_profile","status":"granted","pad":")" + std::string(pad, 'x') +
           R"("}])" +
           (next.empty() ? "" : R"(,"paging":{"next":"https://graph.facebook.com/)" + next + R"("})") + "}";
}

// getPermissions past the answer cached at the login.
MVFB::Options fetchedAnew(Received& r) {
    MVFB::Options o = withCallback(r);
    o.invalidateCache = true;
    return o;
}

// A printf format whose %s takes the reason for the stop.
const char* const kStopped = R"({"isError":true,"response":"Paging stopped: %s","type":"request"})";

std::string stopped(const char* why) {
    // The format holds 63 characters besides the reason, and the longest reason used here, "too
    // many pages", adds 14: 77 fit easily. snprintf would cut a longer text and the comparison
    // would fail.
    char text[128];
    std::snprintf(text, sizeof text, kStopped, why);
    return text;
}

TEST(SocialClient, ANextLinkToAPageAlreadyAnsweredFailsTheRequestAndTheLineGoesOn) {
    struct Case {
        const char* name;
        std::vector<std::string> nexts;  // each page's next link
        // How many pages are asked for before the stop. In the last case these are the first page,
        // A and B; the link back to the first page is recognised and not followed, so the count
        // stays at 3.
        std::size_t requests;
    } cases[] = {
        {"its own address", {"me/permissions"}, 1},
        {"its own address again", {"me/permissions?after=A", "me/permissions?after=A"}, 2},
        {"back to the first page", {"me/permissions?after=A", "me/permissions?after=B", "me/permissions"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocialRig rig;
        rig.logIn();
        Received permissions, profile;
        rig.fb->getPermissions(fetchedAnew(permissions));
        // Waits behind the paging request and shows that a stopped paging does not block the line.
        rig.fb->getUserInfo(withCallback(profile));
        for (const std::string& next : c.nexts)
            rig.fireAnswer(permissionPage(next));
        EXPECT_EQ(permissions.values, Lines{stopped("repeated")});
        EXPECT_TRUE(rig.saidExactly("MVFB: paging stopped: repeated"));
        const Lines calls = rig.calls();
        // The one extra call is the profile request that was waiting.
        ASSERT_EQ(calls.size(), c.requests + 1);
        EXPECT_EQ(calls.back(), "request me -") << "the next request is served";
    }
}

TEST(SocialClient, PagingStopsAtTheBoundOfPages) {
    // Tries both sides of the bound: exactly `kMaxPages` pages succeed, one more fails.
    for (const int pages : {MVFB::kMaxPages, MVFB::kMaxPages + 1}) {
        SCOPED_TRACE(pages);
        SocialRig rig;
        rig.logIn();
        Received permissions;
        rig.fb->getPermissions(fetchedAnew(permissions));
        // The links carry a running number, so none repeats and the check for repeated pages
        // cannot cut in first. With one page too many, the answer to page `kMaxPages` still has a
        // next link and ends the request there.
        for (int i = 1; i <= pages && permissions.values.empty(); ++i)
            rig.fireAnswer(permissionPage(i < pages ? "me/permissions?after=" + std::to_string(i) : ""));
        // Holds for both runs: the page beyond the bound is refused before it is requested.
        EXPECT_EQ(rig.calls().size(), static_cast<std::size_t>(MVFB::kMaxPages));
        ASSERT_EQ(permissions.values.size(), 1u);
        if (pages == MVFB::kMaxPages) {
            const auto answer = mv::json::decode(permissions.values[0]);
            ASSERT_TRUE(answer && answer->isTable());
            // A page carries one entry, so the gathered length equals the number of pages.
            EXPECT_EQ(answer->table()->table("response")->table("data")->length(),
                      static_cast<std::size_t>(pages))
                << "every page's entry is gathered";
        } else {
            EXPECT_EQ(permissions.values[0], stopped("too many pages"));
        }
        EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    }
}

// Two halves of the bound in padding go over it once the JSON around them is counted. A single
// page one byte longer than the bound fails too, although it has no next link: the size is checked
// on the last page as well.
TEST(SocialClient, PagingStopsAtTheBoundOfBytes) {
    struct Case {
        std::size_t pad;
        std::size_t pages;
        bool stops;
    } cases[] = {
        {MVFB::kMaxPagedBytes / 2, 2, true},
        {MVFB::kMaxPagedBytes + 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        SocialRig rig;
        rig.logIn();
        Received permissions;
        rig.fb->getPermissions(fetchedAnew(permissions));
        for (std::size_t i = 1; i <= c.pages; ++i)
            rig.fireAnswer(
                permissionPage(i < c.pages ? "me/permissions?after=" + std::to_string(i) : "", c.pad));
        EXPECT_EQ(rig.calls().size(), c.pages);
        ASSERT_EQ(permissions.values.size(), 1u);
        EXPECT_EQ(permissions.values[0] == stopped("too long"), c.stops);
        EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    }
}

TEST(SocialClient, ALoginWhosePermissionAnswerPagesWithoutEndFails) {
    SocialRig rig;
    Received login;
    rig.fb->login(withCallback(login));
    rig.fireLogin();
    // Two answers are enough: the first links to A, and page A links to itself. The limit of five
    // ends the test should the client go on paging.
    for (int i = 0; i < 5 && login.values.empty(); ++i)
        rig.fireAnswer(permissionPage("me/permissions?after=A"));
    // The login's caller gets the plain error without the paging reason.
    EXPECT_EQ(login.values, Lines{R"({"isError":true})"});
    EXPECT_EQ(rig.calls(), (Lines{"login public_profile", "request me/permissions GET",
                                  "request me/permissions?after=A& GET"}));
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
}

TEST(SocialClient, ATimeOutAnswersAnEmptyRecordAndALateAnswerGoesToTheNextGraphRequest) {
    SocialRig rig;
    rig.logIn();
    Received first, second;
    rig.fb->getUserInfo(withCallback(first, "a"));
    rig.fb->getUserInfo(withCallback(second, "b"));
    // 100 ms short of the limit the request must still be open; the next step reaches the limit
    // exactly, and that already counts as timed out.
    rig.engine.manualClock()->advance(MVFB::kDefaultTimeoutMs - 100);
    rig.engine.runFrame();
    EXPECT_TRUE(first.values.empty());
    rig.engine.manualClock()->advance(100);
    rig.engine.runFrame();
    EXPECT_EQ(first.values, Lines{"nil"}) << "an empty finishing event carries no result";
    EXPECT_EQ(rig.lastCall(), "request b -");
    // The answer was meant for "a", but nothing in it names a request, so it finishes the current
    // one, "b". Callers cannot rely on a late answer being dropped.
    rig.fireAnswer(R"({"id":"late"})");
    EXPECT_EQ(second.values, Lines{R"({"id":"late"})"});
}

TEST(SocialClient, ABlockingRequestThatTimesOutHidesTheIndicator) {
    SocialRig rig;
    rig.logIn();
    Received post;
    rig.fb->postToWall(withCallback(post));
    EXPECT_TRUE(rig.engine.nativeUI().activityIndicator());
    rig.engine.manualClock()->advance(MVFB::kDefaultTimeoutMs);
    rig.engine.runFrame();
    // A dialog operation hands the empty finishing record on, written as [], where the profile
    // request above turned it into nil.
    EXPECT_EQ(post.values, Lines{"[]"}) << "the empty record";
    EXPECT_FALSE(rig.engine.nativeUI().activityIndicator());
}

TEST(SocialClient, ALoginThatTimesOutFailsItsRequestInsteadOfLoggingInAgain) {
    SocialRig rig;
    Received profile;
    rig.fb->getUserInfo(withCallback(profile));
    rig.engine.manualClock()->advance(MVFB::kDefaultTimeoutMs);
    // The second frame gives a repeated login the chance to appear in the calls.
    rig.engine.runFrames(2);
    EXPECT_EQ(profile.values, Lines{"false"});
    EXPECT_EQ(rig.calls(), Lines{"login public_profile"});
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
}

TEST(SocialClient, PostsSucceedOnlyWithAPostIdAndOnlySuccessSendsTheSocialHit) {
    struct Case {
        const char* result;
        // A success address counts only with a post_id in it; without one the user is taken to
        // have cancelled, and no social hit is sent.
        const char* callbackGets;
        std::size_t socialHits;
    } cases[] = {
        {"fbconnect://success?post_id=12_34",
         R"({"response":"fbconnect://success?post_id=12_34","type":"dialog"})", 1},
        {"fbconnect://success", R"({"isError":true,"response":"User cancelled","type":"dialog"})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        SocialRig rig;
        rig.logIn();
        Received post;
        rig.fb->postToWall(withCallback(post));
        EXPECT_EQ(rig.lastCall(), "showDialog feed");
        rig.fireAnswer(c.result, "dialog");
        EXPECT_EQ(post.values, Lines{c.callbackGets});
        EXPECT_EQ(rig.hits("sendSocialHit").size(), c.socialHits);
        // The indicator has to go down on both outcomes.
        EXPECT_FALSE(rig.engine.nativeUI().activityIndicator());
    }
}

TEST(SocialClient, GraphPathsAreBuiltExactlyAndIdsAreEncoded) {
    SocialRig rig;
    // The permissions are granted up front so that no operation below puts a login of its own
    // before the expected call.
    rig.logIn({"public_profile", "user_friends", "publish_actions"}, "TK");
    struct Case {
        const char* name;
        std::function<void(MVFB&)> make;
        const char* call;
    } cases[] = {
        {"profile", [](MVFB& fb) { fb.getUserInfo(); }, "request me -"},
        {"profile of a user", [](MVFB& fb) { fb.getUserInfo({.userId = "42"}); }, "request 42 -"},
        {"an id that needs encoding", [](MVFB& fb) { fb.getUserInfo({.userId = "a b/c?d"}); },
         "request a%20b%2Fc%3Fd -"},
        {"friends", [](MVFB& fb) { fb.getUserFriends(); }, "request me/friends?access_token=TK& GET"},
        {"score", [](MVFB& fb) { fb.setScore({.score = 150}); },
         "request me/scores?score=150&access_token=TK& POST"},
        {"scores", [](MVFB& fb) { fb.getScore(); }, "request me/scores GET"},
        {"delete score", [](MVFB& fb) { fb.deleteScore(); },
         "request me/scores?method=delete&access_token=TK& POST"},
        {"received", [](MVFB& fb) { fb.getReceivedRequests(); }, "request me/apprequests GET"},
        {"received fields",
         [](MVFB& fb) {
             // The fields are joined by commas in the order given.
             fb.getReceivedRequests({.fields = {"data", "from"}});
         },
         "request me/apprequests?fields=data,from GET"},
        {"delete request",
         [](MVFB& fb) {
             // The id comes from the request record, as it came from the graph.
             fb.deleteRequest({.request = mv::record({{"id", "99_1"}})});
         },
         "request 99_1?method=delete&access_token=TK& POST"},
        {"picture by size",
         [](MVFB& fb) {
             // Sizes are doubled on their way to the graph, 40 to 80.
             fb.getPicture({.userId = "7", .requestParams = mv::record({{"width", 40}, {"height", 40}})});
         },
         "request 7/picture?redirect=false&width=80&height=80& GET"},
        {"picture by type",
         [](MVFB& fb) {
             // A type is passed on as it is, and without a user id the path falls back to me.
             fb.getPicture({.requestParams = mv::record({{"type", "large"}})});
         },
         "request me/picture?redirect=false&type=large& GET"},
        {"album", [](MVFB& fb) { fb.postPhotoToUserAlbum(); }, "request me/photos POST"},
        {"platform", [](MVFB& fb) { fb.getPlatformInfo(); }, "request platform -"},
        {"request dialog", [](MVFB& fb) { fb.showRequestDialog(); }, "showDialog apprequests"},
        {"message dialog", [](MVFB& fb) { fb.showMessageDialog(); }, "showDialog send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.forget();
        c.make(*rig.fb);
        EXPECT_EQ(rig.calls(), Lines{c.call});
        // Dialogs and graph requests are answered by different kinds of event, so the kind is read
        // off the expected call.
        rig.fireAnswer("{}", std::string(c.call).rfind("showDialog", 0) == 0 ? "dialog" : "request");
        // The cases share one rig: a request left open would make the next case wait in line, so
        // the test ends here instead.
        ASSERT_EQ(rig.fb->currentRequest(), nullptr);
    }
}

// An operation that needs its permission to give a result stops at a refusal, where a dialog is
// still shown. The calls end with the permission request: no me/friends follows.
TEST(SocialClient, ALoginFirstOperationWhosePermissionIsDeclinedFailsWithoutARequest) {
    SocialRig rig;
    rig.logIn({"public_profile"});
    Received friends;
    rig.fb->getUserFriendsWithApp(withCallback(friends));
    EXPECT_EQ(rig.calls(), Lines{"login public_profile,user_friends"});
    rig.fireLogin();
    rig.answerPermissions({"public_profile"}, {"user_friends"});
    EXPECT_EQ(friends.values, Lines{R"({"isError":true})"});
    EXPECT_EQ(rig.calls(), (Lines{"login public_profile,user_friends", "request me/permissions GET"}));
    Received deleted;
    // No event is fired and no frame is run after this call, so the answer has to come inside it.
    rig.fb->deleteRequest(MVFB::Options{.callback = deleted.callback()});
    EXPECT_EQ(deleted.values, Lines{"nil"}) << "a request without id is answered at once";
}

TEST(SocialClient, APictureAddressAnswerIsCachedPerSizeAsTheCallerGaveIt) {
    SocialRig rig;
    rig.logIn();
    Received first, second;
    const auto size = mv::record({{"width", 40}, {"height", 40}});
    rig.fb->getPicture({.userId = "5", .requestParams = size, .callback = first.callback()});
    // The address record is cached even without a url, which is why the second call also ends in
    // nil without asking the graph.
    rig.fireAnswer(R"({"data":{"is_silhouette":false}})");
    EXPECT_EQ(first.values, Lines{"nil"}) << "an address record without url downloads nothing";
    rig.forget();
    // The same size record is passed again. Had the first call doubled it in place, it would now
    // read 80, miss the entry cached for 40 and ask the graph for 160.
    rig.fb->getPicture({.userId = "5", .requestParams = size, .callback = second.callback()});
    EXPECT_TRUE(rig.calls().empty()) << "the address came from the cache";
    EXPECT_EQ(second.values, Lines{"nil"});
    EXPECT_EQ(size->number("width"), 40) << "the caller's record is left as it was";
}

}  // namespace
