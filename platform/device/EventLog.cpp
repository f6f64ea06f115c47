/*
 * Hands out the event-log service as a native module, putting a recorder in memory in its place
 * when none is installed. The recorder's operations append to a table that the module itself
 * carries, so whoever holds the module can read the calls.
 */
#include "platform/device/EventLog.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeModules.h"
#include "platform/device/SystemInfo.h"

#include <string>

namespace platform {

namespace {

// The service without a log file: every call appended to its field `calls` as {op, args}.
mv::TablePtr memoryEventLog() {
    mv::TablePtr module = mv::table();
    mv::TablePtr calls = mv::table();
    module->set("calls", calls);
    for (const char* op : {"init", "logEvent"}) {
        // Held weakly, so the module's field owns the list. If that field is replaced and the list
        // freed, a call records nothing and still returns nil.
        std::weak_ptr<mv::Table> weakCalls = calls;
        module->set(op, mv::Value([weakCalls, op](mv::Args args) -> mv::Value {
                        if (auto c = weakCalls.lock()) {
                            mv::TablePtr list = mv::table();
                            for (const mv::Value& a : args)
                                list->append(a);
                            c->append(mv::record({{"op", op}, {"args", list}}));
                        }
                        return {};
                    }));
    }
    return module;
}

}  // namespace

mv::Value eventLogService(Engine& engine) {
    if (engine.system().isSimulator()) return {};
    const std::string name(kEventLogModule);
    // Checked first so that a log installed at start-up is not replaced by the recorder.
    if (!engine.nativeModules().isAvailable(name)) engine.nativeModules().install(name, memoryEventLog());
    return engine.nativeModules().load(name);
}

}  // namespace platform
