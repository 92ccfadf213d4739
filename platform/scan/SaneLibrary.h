#pragma once
// SANE is initialised once per process while any user holds it: sane_init when the first holder
// comes, sane_exit when the last one goes (the next sane_init reads the configuration afresh).

#include <memory>

class SaneLibrary {
public:
    // A holder of the initialised library; null when sane_init fails.
    static std::shared_ptr<SaneLibrary> Acquire();

private:
    SaneLibrary() = default;
};
