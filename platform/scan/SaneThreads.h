#pragma once
// SANE's thread layer makes a backend's reader thread cancellable at any instruction, and many
// backends cancel their reader when a scan ends early (a jam, an open cover, an I/O error, a cancel).
// A reader cancelled inside the C library's allocator dies holding the allocator's lock: the scan's
// wait for the reader, and every later allocation, never return. The scanner layer therefore defines
// pthread_setcanceltype for the whole program, exported so that the backends libsane loads at run
// time call it: a request for asynchronous cancellation becomes a deferred one, and a reader is
// cancelled at its next cancellation point (its next read, write or wait). Every other request is
// passed on as it stands.

namespace sanethreads {

// Looks up the C library's own pthread_setcanceltype, once per process. SaneLibrary calls it before
// sane_init, so that no reader thread looks it up. False where the C library has none; a request for
// a cancellation type then fails with ENOSYS and leaves the type as it was.
bool ResolveCancelType();

} // namespace sanethreads
