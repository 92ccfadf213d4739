#pragma once
// While it lives, connections opened afterwards use a copy of SQLite's default file layer whose
// sleep does not sleep: it counts the call and runs the test's hook instead. A statement that waits
// for a lock (its busy timeout) sleeps between attempts, so the hook sees the wait as it happens
// and can release the lock then, with no timing in the test. Without a busy timeout no statement
// sleeps. One hook at a time; the test's own thread only.

#include <sqlite3.h>

#include <functional>
#include <utility>

namespace testsupport {

class SqliteSleepHook {
public:
    explicit SqliteSleepHook(std::function<void()> onSleep) {
        sqlite3_initialize();
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        m_vfs = *base; // its own methods and data; only the name and the sleep differ
        m_vfs.pNext = nullptr;
        m_vfs.zName = "orvex-test-sleep-hook";
        m_vfs.xSleep = &Sleep;
        m_base = base;
        Active() = this;
        m_onSleep = std::move(onSleep);
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~SqliteSleepHook() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_base, 1);
        Active() = nullptr;
    }
    SqliteSleepHook(const SqliteSleepHook&) = delete;
    SqliteSleepHook& operator=(const SqliteSleepHook&) = delete;

    // How often a connection of this layer waited.
    int Sleeps() const { return m_sleeps; }

private:
    static SqliteSleepHook*& Active() {
        static SqliteSleepHook* active = nullptr;
        return active;
    }
    static int Sleep(sqlite3_vfs*, int microseconds) {
        if (SqliteSleepHook* hook = Active()) {
            ++hook->m_sleeps;
            if (hook->m_onSleep) {
                hook->m_onSleep();
            }
        }
        return microseconds; // as if it had slept that long
    }

    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_base = nullptr;
    std::function<void()> m_onSleep;
    int m_sleeps = 0;
};

} // namespace testsupport
