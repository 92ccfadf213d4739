/*
 * Tests the control socket layer: the communication manager, its server and client, and an
 * association's send. Most tests run against FakeSocketApi and check the calls it logged and the
 * lines the layer prints, which the fixture collects through SetCommOutput. They also check
 * whether the caller still owns the sent block. The loopback tests use SystemSocketApi with real
 * sockets. A process-wide connect override simulates an interrupted connect on one chosen socket,
 * and ScopedSignal sets signal dispositions for the length of a test.
 */
#include "comm/CdcmCtrlAssoc.h"
#include "comm/CommOutput.h"
#include "comm/CtrlSocket.h"
#include "comm/CtrlSocketConfig.h"
#include "comm/DcmAssocParams.h"
#include "comm/DcmCommManager.h"
#include "comm/SocketApi.h"
#include "tests/comm/FakeSocketApi.h"

#include <gtest/gtest.h>

#include "tests/support/WaitFor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// connect as the socket interface defines it after an interruption, for one chosen socket: the
// first call starts the connection and reports EINTR, every later call EALREADY while the
// connection is under way and EISCONN once it stands. Other sockets connect as usual.
struct InterruptedConnect {
    // The socket whose connect is intercepted; -1 intercepts none.
    int fd = -1;
    // How often connect was called on that socket since a test last set this.
    int calls = 0;
};
InterruptedConnect g_interruptedConnect;

} // namespace

// Defined with C linkage in the test program, this connect takes the place of the C library's, so
// calls made through SystemSocketApi reach it too; only the socket in g_interruptedConnect behaves
// differently.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    // Looked up once: RTLD_NEXT finds the next connect after this one, the library's own, to
    // forward to.
    static const auto real = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    // The fd < 0 test matters when nothing is armed: the default fd of -1 would otherwise match a
    // call on an invalid socket.
    if (fd < 0 || fd != g_interruptedConnect.fd)
        return real(fd, address, length);
    // On every call after the first, a zero-timeout poll checks the connection: writable without
    // POLLERR means it stands (EISCONN), anything else counts as still under way (EALREADY).
    if (++g_interruptedConnect.calls > 1) {
        pollfd p{fd, POLLOUT, 0};
        errno = ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) == 0 ? EISCONN : EALREADY;
        return -1;
    }
    // The real connect runs non-blocking only so that it starts the handshake and returns at once
    // with EINPROGRESS; the original flags are restored right after, so the caller still holds a
    // blocking socket.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const int r = real(fd, address, length);
    // Saved before the second fcntl, which may change errno.
    const int error = errno;
    ::fcntl(fd, F_SETFL, flags);
    // An immediate success and EINPROGRESS both fall through to EINTR; only an error reported at
    // once goes back unchanged.
    if (r != 0 && error != EINPROGRESS) {
        errno = error; // failed at once, as a blocking connect would
        return -1;
    }
    // The caller sees what a blocking connect interrupted by a signal reports, while the handshake
    // goes on.
    errno = EINTR;
    return -1;
}

namespace {

// Collects every line the comm layer prints into lines, which the tests compare whole and in
// order.
class CommTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCommOutput([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink's lambda holds this fixture, so clearing it here keeps later output from reaching a
    // destroyed fixture.
    void TearDown() override { SetCommOutput({}); }

    // A heap block of n bytes, each i*7+1 cut to 8 bits: 1, 8, 15, and so on, with byte 37 giving
    // 260, stored as 4. dataSend can reset the caller's unique_ptr, so tests check afterwards
    // whether it was released.
    static std::unique_ptr<std::uint8_t[]> Block(std::size_t n) {
        auto data = std::make_unique<std::uint8_t[]>(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return data;
    }

    std::vector<std::string> lines;
};

// Construction and destruction only: the fake must log no call and nothing may be printed, while
// the association parameters' defaults and an empty slot (handle -1) are checked.
TEST_F(CommTest, BuildingAndDestroyingMakesNoSocketCallAndConnectsNoDatabase) {
    FakeSocketApi fake;
    {
        CDcmCommManager manager(fake);
        EXPECT_FALSE(manager.m_patientDb.IsConnected());
        EXPECT_EQ(manager.m_client.GetAssoc(), nullptr);
        EXPECT_EQ(manager.m_assocParams.m_timeout, 50);
        EXPECT_EQ(manager.m_assocParams.m_maxPdu, 16384u);
        EXPECT_STREQ(manager.m_assocParams.m_aeTitle, "1.2.3.4.5.6.7");
        EXPECT_EQ(manager.m_assocTable.m_slots[15].handle, -1);
    }
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(lines.empty());
    // The process-wide object is idle as well.
    EXPECT_EQ(g_commManager.m_client.GetAssoc(), nullptr);
    EXPECT_EQ(g_commManager.m_server.GetSocket(), -1);
    EXPECT_EQ(g_ctrlSocketConfig.mode, 0);
    EXPECT_EQ(g_ctrlSocketConfig.targetIp, 0u);
}

// Before Start there is no association: dataSend returns 1, prints why, leaves the caller owning
// the block and makes no socket call.
TEST_F(CommTest, DataSendBeforeStartKeepsTheBlock) {
    FakeSocketApi fake;
    CDcmCommManager manager(fake);
    auto data = Block(4);
    EXPECT_EQ(manager.m_client.dataSend(data, 4), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "CtrlSocketClient::dataSend failed due to Association is not established\r\n"});
    EXPECT_TRUE(fake.calls.empty());
}

// With targetIp left at 0, the client still creates the socket and sets 64 KiB buffers, then
// prints the failure and closes the socket without calling connect.
TEST_F(CommTest, ClientWithUnsetTargetFailsWithoutConnecting) {
    FakeSocketApi fake;
    CDcmCommManager manager(fake);
    EXPECT_EQ(manager.m_client.Start(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR:init connect Server failed(targetIp=0)\r\n"});
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"socket", "buffers 65536 65536", "close"}));
}

TEST_F(CommTest, StartFailuresPrintTheirLineAndCloseTheSocket) {
    // closes says whether a socket was left to close; it is false when creating the socket was the
    // step that failed.
    struct Case {
        const char* name;
        bool server;
        int createResult, bindResult, listenResult, connectResult;
        const char* line;
        bool closes;
    };
    const Case cases[] = {
        {"server socket", true, -1, 0, 0, 0, "ERROR:CtrlSocketServer create tcp server socket failed\r\n",
         false},
        {"server bind", true, 7, -1, 0, 0, "ERROR:CtrlSocketServer bind failed\r\n", true},
        {"server listen", true, 7, 0, -1, 0, "ERROR:CtrlSocketServer Listen failed\r\n", true},
        {"client socket", false, -1, 0, 0, 0, "ERROR:CtrlSocketServer create tcp server socket failed\r\n",
         false},
        {"client connect", false, 7, 0, 0, -1, "ERROR:init connect Server failed(targetIp=-1062731519)\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        FakeSocketApi fake;
        fake.createResult = c.createResult;
        fake.bindResult = c.bindResult;
        fake.listenResult = c.listenResult;
        fake.connectResult = c.connectResult;
        CtrlSocketConfig config;
        // 0xC0A80101 is 3232235777 unsigned; as a signed 32-bit value that is 3232235777 -
        // 4294967296 = -1062731519, the number in the client connect line.
        config.targetIp = 0xC0A80101; // shown as a signed number
        CDcmAssocParams params;
        // Each case builds a fresh server or client on the fake and only calls Start.
        int result = c.server ? CtrlSocketServer(fake, config, 8898).Start()
                              : CtrlSocketClient(fake, config, 8898, &params).Start();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(fake.closed.size(), c.closes ? 1u : 0u);
    }
}

// Every path of the association's send: status x mode x what the socket does.
TEST_F(CommTest, AssociationSendPaths) {
    // The inputs are the association's status and failed-send count before the call, the config
    // mode, and what the fake's CanWrite and Send answer. The rest is what the call must give: its
    // return value, whether it released the block, the status and count afterwards, the printed
    // lines, whether the socket closed, whether the params' network was released, and the total
    // sleep.
    struct Case {
        const char* name;
        std::uint8_t status;
        int mode;
        int failedSends;
        int canWrite;
        std::vector<ScriptedSend> sends;
        int expectResult;
        bool expectFreed;
        std::uint8_t expectStatus;
        int expectFailedSends;
        std::vector<std::string> expectLines;
        bool expectClosed;
        bool expectParamsReleased;
        int expectSleptMs;
    };
    const std::string notConnect = "ERROR: CdcmCtrlAssoc::dataSend's status is not SOCK_STATUS_CONNECT\r\n";
    // Traces from the table: 3 bytes, then EINTR, then 7 bytes deliver all 10 after two waits of
    // 100 ms (200). Six scripted resets end after five waits (500) and raise the count from 0 to 1
    // without freeing the block. Starting at 9, zero-byte sends reach 10 and set status 8. A full
    // buffer frees the block and sets status 2, or 8 once part was already sent. In mode 3, status
    // 8 still sends, ending at 1 with the count at 0.
    const std::vector<Case> cases = {
        {"idle",
         0,
         0,
         0,
         1,
         {},
         1,
         false,
         0,
         0,
         {"ERROR: CdcmCtrlAssoc::dataSend's status is IDLE\r\n"},
         false,
         false,
         0},
        {"failed, mode 0", 8, 0, 10, 1, {}, 1, true, 8, 10, {notConnect}, true, true, 0},
        {"failed, mode 1", 8, 1, 10, 1, {}, 1, true, 8, 10, {notConnect}, true, false, 0},
        {"failed, mode 2", 8, 2, 10, 1, {}, 1, true, 8, 10, {notConnect}, true, false, 0},
        {"failed, mode 3 sends", 8, 3, 10, 1, {{10}}, 0, false, 1, 0, {}, false, false, 0},
        {"not writable", 1, 0, 0, 0, {}, 1, true, 1, 0, {}, false, false, 0},
        {"writability error", 1, 0, 0, -1, {}, 1, true, 1, 0, {}, false, false, 0},
        {"all sent", 1, 0, 3, 1, {{10}}, 0, false, 1, 0, {}, false, false, 0},
        {"would block",
         1,
         0,
         0,
         1,
         {{-1, EWOULDBLOCK}},
         1,
         true,
         2,
         0,
         {"ERROR:dataSend failed due to socket buffer is full(" + std::to_string(EWOULDBLOCK) + ")\r\n"},
         false,
         false,
         0},
        {"no buffers",
         1,
         0,
         0,
         1,
         {{-1, ENOBUFS}},
         1,
         true,
         2,
         0,
         {"ERROR:dataSend failed due to socket buffer is full(" + std::to_string(ENOBUFS) + ")\r\n"},
         false,
         false,
         0},
        {"partial sends complete",
         1,
         0,
         0,
         1,
         {{3}, {-1, EINTR}, {7}},
         0,
         false,
         1,
         0,
         {},
         false,
         false,
         200},
        {"five retries give up",
         1,
         0,
         0,
         1,
         {{-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET}},
         1,
         false,
         1,
         1,
         {},
         false,
         false,
         500},
        {"tenth failure marks failed",
         1,
         0,
         9,
         1,
         {{0}, {0}, {0}, {0}, {0}, {0}},
         1,
         false,
         8,
         10,
         {},
         false,
         false,
         500},
        {"PartialSendThatGivesUpMarksFailed",
         1,
         0,
         0,
         1,
         {{4}, {0}, {0}, {0}, {0}, {0}},
         1,
         false,
         8,
         1,
         {},
         false,
         false,
         500},
        {"PartialSendThenFullBufferMarksFailed",
         1,
         0,
         0,
         1,
         {{4}, {-1, EAGAIN}},
         1,
         true,
         8,
         0,
         {"ERROR:dataSend failed due to socket buffer is full(" + std::to_string(EAGAIN) + ")\r\n"},
         false,
         false,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        FakeSocketApi fake;
        fake.canWrite = c.canWrite;
        fake.sends.assign(c.sends.begin(), c.sends.end());
        CtrlSocketConfig config;
        config.mode = c.mode;
        CDcmAssocParams params;
        // A requester network, so that dataSend releasing it shows as a null m_network afterwards.
        params.m_network = CreateRequestorNetwork(5);
        ASSERT_NE(params.m_network, nullptr);
        // The descriptor's first field, 5, is the socket that the fake records as closed; the port
        // goes in network byte order.
        CdcmCtrlAssoc assoc(CtrlAssocDesc{5, 0, 0, htons(8898), 4}, fake, config, &params);
        // Status and count are set directly so that each path is reached without a real
        // connection.
        assoc.m_status = c.status;
        assoc.m_failedSends = c.failedSends;

        auto data = Block(10);
        EXPECT_EQ(assoc.dataSend(data, 10), c.expectResult);
        // Released means dataSend reset the caller's unique_ptr.
        EXPECT_EQ(data == nullptr, c.expectFreed);
        EXPECT_EQ(assoc.m_status, c.expectStatus);
        EXPECT_EQ(assoc.m_failedSends, c.expectFailedSends);
        EXPECT_EQ(lines, c.expectLines);
        EXPECT_EQ(fake.closed.size(), c.expectClosed ? 1u : 0u);
        EXPECT_EQ(params.m_network == nullptr, c.expectParamsReleased);
        EXPECT_EQ(fake.sleptMs, c.expectSleptMs);
        // Every case that returns 0 also keeps the block, so data still points at the bytes that
        // the fake must have received whole.
        if (c.expectResult == 0) {
            EXPECT_EQ(fake.received, std::vector<std::uint8_t>(data.get(), data.get() + 10));
        }
    }
}

// A failed association in mode 1 closes its socket on the first send; the second send, the
// explicit Close and the destructor must not close descriptor 5 again.
TEST_F(CommTest, FailedAssociationClosesItsSocketOnlyOnce) {
    FakeSocketApi fake;
    CtrlSocketConfig config;
    config.mode = 1;
    {
        CdcmCtrlAssoc assoc(CtrlAssocDesc{5, 0, 0, htons(8898), 4}, fake, config, nullptr);
        assoc.m_status = SOCK_STATUS_FAILED;
        for (int i = 0; i < 2; ++i) {
            auto data = Block(2);
            EXPECT_EQ(assoc.dataSend(data, 2), 1);
        }
        assoc.Close();
    }
    EXPECT_EQ(fake.closed, std::vector<int>{5});
}

// Binds port 0 on loopback so the system picks a port, reads it back with getsockname and closes
// the socket, leaving the port for the caller to bind.
int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    sa.sin_port = 0;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// Real sockets: the server listens, the client connects, and the test itself accepts the
// connection to read what the client sends. 5000 bytes exceed the 4096-byte buffer, so the read
// loop needs at least two recv calls.
TEST_F(CommTest, LoopbackRoundTripDeliversTheBytesUnchanged) {
    const auto port = static_cast<std::uint16_t>(FreeLoopbackPort());
    CtrlSocketConfig config;
    config.localIp = kLoopback;
    config.targetIp = kLoopback;
    CDcmCommManager manager(SystemSocketApi(), config, port);

    ASSERT_EQ(manager.m_server.Start(), 0);
    ASSERT_EQ(manager.m_client.Start(), 0);
    ASSERT_NE(manager.m_client.GetAssoc(), nullptr);
    EXPECT_EQ(manager.m_client.GetAssoc()->m_status, SOCK_STATUS_CONNECT);

    // The peer end comes from accepting on the server's listening socket.
    int peer = ::accept(manager.m_server.GetSocket(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    auto data = Block(5000);
    std::vector<std::uint8_t> expected(data.get(), data.get() + 5000);
    EXPECT_EQ(manager.m_client.dataSend(data, 5000), 0);
    // A successful send leaves the block with the caller.
    ASSERT_NE(data, nullptr);

    std::vector<std::uint8_t> got;
    std::uint8_t buf[4096];
    while (got.size() < expected.size()) {
        ssize_t n = ::recv(peer, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, expected);

    // A second server on the same port cannot bind.
    CtrlSocketServer second(SystemSocketApi(), config, port);
    EXPECT_EQ(second.Start(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR:CtrlSocketServer bind failed\r\n"});

    ::close(peer);
    ::close(manager.m_server.GetSocket()); // the server itself leaves its listening socket open
}

// A signal disposition for the length of a test.
class ScopedSignal {
public:
    // sa_flags defaults to 0, without SA_RESTART, so a blocking call that the signal interrupts
    // returns EINTR instead of restarting.
    ScopedSignal(int signal, void (*handler)(int), int flags = 0) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_, &action, &previous_);
    }
    // Restores the disposition saved at construction.
    ~ScopedSignal() { ::sigaction(signal_, &previous_, nullptr); }
    // Not copyable, so the saved disposition is restored exactly once.
    ScopedSignal(const ScopedSignal&) = delete;
    ScopedSignal& operator=(const ScopedSignal&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

// A listening loopback socket; with `backlog` 0 and one connection waiting in its queue, the
// next connection's SYN is dropped, so that connect waits (and retries a second later).
struct LoopbackListener {
    // Port 0 lets the system pick; the chosen port is read back into port.
    explicit LoopbackListener(int backlog) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(kLoopback);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(::listen(fd, backlog), 0);
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~LoopbackListener() { Close(); }
    // A second call does nothing, since fd is then -1.
    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // The next connection, waiting at most 10 s for it.
    int Accept() const {
        pollfd p{fd, POLLIN, 0};
        // -1 when nothing arrived in time or poll failed.
        return ::poll(&p, 1, 10000) == 1 ? ::accept(fd, nullptr, nullptr) : -1;
    }
    int fd = -1;
    std::uint16_t port = 0;
};

// The kernel's TCP state of the socket from TCP_INFO, or -1 when the query fails.
int TcpState(int fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? info.tcpi_state : -1;
}

// Does nothing: the signal only has to interrupt a blocking call.
void Interrupted(int) {}

TEST_F(CommTest, ConnectInterruptedBySignalWaitsForTheConnectionItStarted) {
    // A signal without SA_RESTART makes the kernel's connect return EINTR while the handshake goes
    // on; the layer waits for that handshake.
    ScopedSignal handler(SIGUSR2, &Interrupted);
    LoopbackListener listener(0);
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    sa.sin_port = htons(listener.port);
    ASSERT_EQ(::connect(waiting, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0); // fills the queue

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // result starts at 1, so a connect that never succeeded fails the check. LastError is read in
    // the same thread because each thread has its own errno.
    int result = 1;
    int error = 0;
    std::thread connecting([&] {
        result = SystemSocketApi().Connect(fd, kLoopback, listener.port);
        error = SystemSocketApi().LastError();
    });
    // Once the SYN is out the thread is inside connect: the signal interrupts it.
    EXPECT_TRUE(testsupport::WaitFor([&] { return TcpState(fd) == TCP_SYN_SENT; }));
    ::pthread_kill(connecting.native_handle(), SIGUSR2);
    const int first = listener.Accept(); // room in the queue: the retried SYN gets through
    // This accept yields fd's own connection, once the interrupted connect has been waited out.
    const int second = listener.Accept();
    connecting.join();
    EXPECT_GE(second, 0);
    EXPECT_EQ(result, 0) << std::strerror(error);
    EXPECT_EQ(TcpState(fd), TCP_ESTABLISHED);
    // Accept returns -1 on timeout, so only the descriptors that opened are closed.
    for (const int open : {fd, waiting, first, second})
        if (open >= 0)
            ::close(open);
}

TEST_F(CommTest, ConnectAfterAnInterruptionIsNotCalledAgain) {
    // As the socket interface defines it: once a connect was interrupted, the connection goes on
    // by itself and another connect on the socket answers EALREADY (EISCONN once it stands).
    const struct {
        const char* label;
        bool listening;
        int result;
        int error;
    } cases[] = {{"the peer accepts", true, 0, 0}, {"no one listens", false, -1, ECONNREFUSED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Held in an optional, so the case without a listener can close it after taking its port,
        // leaving a port that refuses connections.
        std::optional<LoopbackListener> listener(std::in_place, 8);
        const std::uint16_t port = listener->port;
        if (!c.listening)
            listener.reset();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Arms the override for this socket only; calls must end at 1, the interrupted first
        // connect.
        g_interruptedConnect = {fd, 0};
        const int result = SystemSocketApi().Connect(fd, kLoopback, port);
        const int error = SystemSocketApi().LastError();
        EXPECT_EQ(g_interruptedConnect.calls, 1) << "connect was called again";
        // Disarmed right away, so the accept below and later tests connect normally.
        g_interruptedConnect = {};
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        if (c.listening) {
            const int peer = listener->Accept();
            EXPECT_GE(peer, 0);
            ::close(peer);
        }
        ::close(fd);
    }
}

TEST_F(CommTest, SendToAClosedPeerFailsWithoutSignal) {
    // At its default disposition SIGPIPE ends this process: the test passes only when no send
    // raises it.
    ScopedSignal pipe(SIGPIPE, SIG_DFL);
    const auto port = static_cast<std::uint16_t>(FreeLoopbackPort());
    CtrlSocketConfig config;
    config.localIp = kLoopback;
    config.targetIp = kLoopback;
    CDcmCommManager manager(SystemSocketApi(), config, port);
    ASSERT_EQ(manager.m_server.Start(), 0);
    ASSERT_EQ(manager.m_client.Start(), 0);
    int peer = ::accept(manager.m_server.GetSocket(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // Linger on with a time of 0 makes close send a reset instead of a normal close.
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer); // reset: later sends fail with EPIPE or ECONNRESET, never SIGPIPE
    const int fd = manager.m_client.GetAssoc()->m_socket;
    ASSERT_GE(fd, 0);
    // The reset makes the client socket readable; waiting for it ensures the sends below meet a
    // reset connection.
    pollfd reset{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&reset, 1, 10000), 1) << "the reset never arrived";

    for (int i = 0; i < 3; ++i) {
        // A fresh block each time, since a failed dataSend may release it.
        auto data = Block(100);
        EXPECT_NE(manager.m_client.dataSend(data, 100), 0) << i;
    }

    // The socket layer itself on the reset connection: the first send reports the reset, the
    // next ones a broken pipe, which is where SIGPIPE would come from.
    std::vector<int> errors;
    std::uint8_t byte = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SystemSocketApi().Send(fd, &byte, 1), -1);
        errors.push_back(SystemSocketApi().LastError());
    }
    // Every error must be EPIPE or ECONNRESET: with {ECONNRESET, EPIPE, EPIPE} the check is 2 == 3
    // - 1, and with three EPIPE it is 3 == 3 - 0.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), EPIPE),
              static_cast<long>(errors.size()) - std::count(errors.begin(), errors.end(), ECONNRESET));
    EXPECT_EQ(errors.back(), EPIPE);
    ::close(manager.m_server.GetSocket());
}

} // namespace
