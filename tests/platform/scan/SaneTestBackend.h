#pragma once
// SANE itself in a test executable: its "test" backend, enabled by a private SANE_CONFIG_DIR, with
// every device listing counted. Include this header in one source file of an executable only: it
// defines the listing counter (in place of libsane's sane_get_devices) and the leak suppression.

#include "ScanTestSupport.h"

#include <dlfcn.h>
#include <fstream>
#include <optional>
#include <sane/sane.h>
#include <string>

// SANE's test backend can leave a 64 KB buffer of its reader thread that only the backend's own
// data still points to; once sane_exit unloads the module, LeakSanitizer reports it at exit. The
// tests hold the module loaded (see SetUpTestSuite), and should it still be reported, the
// suppression names the backend: the memory is the backend's, not this layer's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\n";
}

// Every device listing the scanner layer asks of SANE passes here and is counted.
namespace {
int g_saneListings = 0;
} // namespace

extern "C" SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool localOnly) {
    using GetDevices = SANE_Status (*)(const SANE_Device***, SANE_Bool);
    static const auto real = reinterpret_cast<GetDevices>(::dlsym(RTLD_NEXT, "sane_get_devices"));
    ++g_saneListings;
    return real(list, localOnly);
}

// The private SANE configuration of a test executable. libsane reads SANE_CONFIG_DIR once per
// process (its first sane_init), so all tests share one folder and rewrite its files; each
// sane_init reads the files afresh. A fixture calls SetUpSuite and TearDownSuite from its own
// suite set-up and tear-down, and skips its tests where Available() is false.
class SaneTestConfig {
public:
    static void SetUpSuite() {
        // Held for the whole run (local symbols, so nothing of it is bound in place of libsane).
        s_testBackend = ::dlopen(kTestBackend, RTLD_LAZY | RTLD_LOCAL);
        s_config.emplace();
        ASSERT_TRUE(s_config->Ok());
        s_configDir = s_config->Path();
        const char* previous = std::getenv("SANE_CONFIG_DIR");
        s_previous = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        // No trailing colon: only this folder is read, not the system's.
        ::setenv("SANE_CONFIG_DIR", s_configDir.c_str(), 1);
    }
    static void TearDownSuite() {
        if (s_previous)
            ::setenv("SANE_CONFIG_DIR", s_previous->c_str(), 1);
        else
            ::unsetenv("SANE_CONFIG_DIR");
        s_config.reset();
    }
    static bool Available() { return s_testBackend != nullptr; }
    static void WriteConfig(const std::string& backends) {
        std::ofstream(s_configDir / "dll.conf") << backends << "\n";
        // One device, 80 x 100 mm at 50 dpi: 157 x 196 pixels; the test options switched on.
        std::ofstream(s_configDir / "test.conf") << "number_of_devices 1\n"
                                                    "enable-test-options true\n"
                                                    "resolution 50\n"
                                                    "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
    }

    static constexpr const char* kTestBackend = "/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1";
    static inline void* s_testBackend = nullptr;
    static inline std::optional<testsupport::ScratchDir> s_config;
    static inline std::filesystem::path s_configDir;
    static inline std::optional<std::string> s_previous;
};

// A fresh working folder per test with SANE's test backend enabled (skipped where it is missing).
class SaneTestBackend : public ScanScratchDir {
protected:
    static void SetUpTestSuite() { SaneTestConfig::SetUpSuite(); }
    static void TearDownTestSuite() { SaneTestConfig::TearDownSuite(); }
    void SetUp() override {
        ScanScratchDir::SetUp();
        if (!SaneTestConfig::Available())
            GTEST_SKIP() << "SANE's test backend (package libsane1) is not installed";
        WriteConfig("test");
    }
    static void WriteConfig(const std::string& backends) { SaneTestConfig::WriteConfig(backends); }
};
