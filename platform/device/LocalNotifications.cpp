/*
 * Keeps a list of timed notifications ordered by due time and mirrors it in a JSON file. The
 * constructor loads and sorts the file, scheduling inserts at the right place, and poll() takes
 * due entries off the front and hands them to the caller. Each of these relies on the order, so
 * code that touches the list has to preserve it. Changes are written through save(), which also
 * stores the id counter.
 */
#include "platform/device/LocalNotifications.h"

#include "platform/core/Events.h"
#include "platform/core/Json.h"

#include <algorithm>
#include <ctime>
#include <iterator>

namespace platform {

mv::TablePtr LocalNotification::toEvent() const {
    auto e = makeEvent("notification");
    e->set("type", "local");
    e->set("id", static_cast<double>(id));
    e->set("alert", alert);
    e->set("badge", badge);
    e->set("sound", sound);
    e->set("custom", custom);
    return e;
}

LocalNotifications::LocalNotifications(std::string file, const WallClock& clock)
    : file_(std::move(file)), clock_(clock) {
    const auto text = files::read(file_);
    if (!text) return;
    const auto doc = mv::json::decode(*text);
    if (!doc || !doc->isTable()) {
        // Damaged: kept for a look under the first free name before the next save replaces it.
        unsigned long long n = 1;
        // With "-damaged-1" and "-damaged-2" already there, the file moves to "-damaged-3", so
        // earlier copies survive.
        while (files::exists(file_ + "-damaged-" + std::to_string(n)))
            ++n;
        (void)files::rename(file_, file_ + "-damaged-" + std::to_string(n), true);
        return;
    }
    const auto& root = doc->table();
    nextId_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(root->number("nextId", 1)));
    if (const auto list = root->table("pending")) {
        for (const auto& item : list->items()) {
            if (!item.isTable()) continue;
            const auto& t = item.table();
            LocalNotification n;
            n.id = static_cast<std::int64_t>(t->number("id"));
            n.fireAt = t->number("fireAt");
            n.alert = t->string("alert");
            n.badge = t->number("badge");
            n.sound = t->string("sound");
            n.custom = t->get("custom");
            // Keeps new ids above every loaded one: a stored nextId of 3 beside an entry with id 7
            // gives 8.
            nextId_ = std::max(nextId_, n.id + 1);
            pending_.push_back(std::move(n));
        }
    }
    // The order in the file is not relied on; entries with equal times keep their relative order.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.fireAt < b.fireAt; });
}

std::int64_t LocalNotifications::add(double fireAt, const mv::TablePtr& options) {
    LocalNotification n;
    n.id = nextId_++;
    n.fireAt = fireAt;
    if (options) {
        n.alert = options->string("alert");
        n.badge = options->number("badge");
        n.sound = options->string("sound");
        n.custom = options->get("custom");
        // Fails here, at the call that brought it, rather than at some later save.
        mv::json::encode(n.custom);
    }
    // Finds the first entry due later than the new one, so equal times stay in scheduling order:
    // 20 added to 10, 20, 30 lands just before 30.
    const auto at = std::upper_bound(pending_.begin(), pending_.end(), fireAt,
                                     [](double t, const LocalNotification& p) { return t < p.fireAt; });
    pending_.insert(at, std::move(n));
    save();
    // The entry has been moved into the list, so its id is read back from the counter, which was
    // advanced once above.
    return nextId_ - 1;
}

std::int64_t LocalNotifications::scheduleAfter(double seconds, const mv::TablePtr& options) {
    // A negative delay counts as zero, which makes the notification due at the next poll.
    return add(clock_.now() + std::max(0.0, seconds), options);
}

std::int64_t LocalNotifications::scheduleAt(const mv::TablePtr& utcDate, const mv::TablePtr& options) {
    return add(utcSeconds(utcDate), options);
}

// Out-of-range fields carry over, because timegm normalises them: month 13 of 2023 becomes January
// 2024. It reads the fields as UTC, where mktime would apply the local time zone.
double LocalNotifications::utcSeconds(const mv::TablePtr& date) {
    mv::check(date != nullptr, "local notification: no date");
    std::tm tm{};
    tm.tm_year = static_cast<int>(date->number("year", 1970)) - 1900;
    tm.tm_mon = static_cast<int>(date->number("month", 1)) - 1;
    tm.tm_mday = static_cast<int>(date->number("day", 1));
    tm.tm_hour = static_cast<int>(date->number("hour"));
    tm.tm_min = static_cast<int>(date->number("min", date->number("minute")));
    tm.tm_sec = static_cast<int>(date->number("sec", date->number("second")));
    return static_cast<double>(timegm(&tm));
}

// An unknown id leaves the file untouched.
bool LocalNotifications::cancel(std::int64_t id) {
    const auto removed = std::erase_if(pending_, [&](const auto& n) { return n.id == id; });
    if (removed) save();
    return removed > 0;
}

void LocalNotifications::cancelAll() {
    pending_.clear();
    save();
}

std::vector<LocalNotification> LocalNotifications::pending() const {
    return pending_;
}

void LocalNotifications::poll(const std::function<void(const LocalNotification&)>& deliver) {
    const double now = clock_.now();
    if (pending_.empty() || pending_.front().fireAt > now) return;
    std::vector<LocalNotification> due;
    while (!pending_.empty() && pending_.front().fireAt <= now) {
        due.push_back(std::move(pending_.front()));
        pending_.erase(pending_.begin());
    }
    // The file is written before the first delivery, so an entry being delivered is no longer
    // pending on disk.
    save();
    // Delivered after the list is settled: a listener may schedule or cancel freely.
    for (std::size_t i = 0; i < due.size(); ++i) {
        // The entry whose delivery throws is not put back: if the second of three fails, only the
        // third returns to the list.
        try {
            deliver(due[i]);
        } catch (...) {
            // Those not yet delivered are due again at the next poll, also after a restart.
            pending_.insert(pending_.begin(),
                            std::make_move_iterator(due.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                            std::make_move_iterator(due.end()));
            save();
            throw;
        }
    }
}

// Rewrites the whole file. Storing nextId keeps the id of a cancelled or delivered notification
// from being reused after a restart. The write's result goes to saveStatus_.
void LocalNotifications::save() {
    auto list = mv::table();
    for (const auto& n : pending_) {
        list->append(mv::record({{"id", static_cast<double>(n.id)},
                                 {"fireAt", n.fireAt},
                                 {"alert", n.alert},
                                 {"badge", n.badge},
                                 {"sound", n.sound},
                                 {"custom", n.custom}}));
    }
    const auto root = mv::record({{"nextId", static_cast<double>(nextId_)}, {"pending", list}});
    saveStatus_ = files::writeAtomically(file_, mv::json::encode(root));
}

}  // namespace platform
