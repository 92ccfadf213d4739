#pragma once
// A service that tests can replace: its calls go to the service installed last, or to the built-in one
// while none is installed. The message-box, file-dialog and print services are each one of these.
// User-interface thread only.

#include <memory>

namespace ui {

template <class Service> class ReplaceableService {
public:
    // The installed service, else the built-in `BuiltIn`, made on its first use.
    template <class BuiltIn> static Service& Current() {
        static BuiltIn builtIn;
        auto& installed = Installed();
        return installed ? *installed : builtIn;
    }

    // Installs a service and returns the previous one (null while the built-in one was in use).
    // Passing null returns to the built-in service.
    static std::unique_ptr<Service> Set(std::unique_ptr<Service> service) {
        auto previous = std::move(Installed());
        Installed() = std::move(service);
        return previous;
    }

private:
    static std::unique_ptr<Service>& Installed() {
        static std::unique_ptr<Service> service;
        return service;
    }
};

// Installs a service for the lifetime of this object (tests), then puts the previous one back.
template <class Service> class ScopedService {
public:
    explicit ScopedService(std::unique_ptr<Service> service)
        : previous_(ReplaceableService<Service>::Set(std::move(service))) {}
    ~ScopedService() { ReplaceableService<Service>::Set(std::move(previous_)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    std::unique_ptr<Service> previous_;
};

} // namespace ui
