#include "platform/ui/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ui {
namespace {

const QByteArray kActivateRequest = "activate\n";

// A first instance takes its lock before it listens, so a later one may find the lock taken while
// the socket is not there yet; it tries for this long.
constexpr int kConnectPatienceMs = 3000;
constexpr int kRetryPauseMs = 50;

} // namespace

SingleInstance::SingleInstance(QString runtimeDir, QString name, QObject* parent)
    : QObject(parent), runtimeDir_(runtimeDir.isEmpty() ? DefaultRuntimeDir() : std::move(runtimeDir)),
      name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    Release();
}

QString SingleInstance::DefaultRuntimeDir() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::lockPath() const {
    return QDir(runtimeDir_).filePath(name_ + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath() const {
    return QDir(runtimeDir_).filePath(name_ + QStringLiteral(".socket"));
}

SingleInstance::Outcome SingleInstance::Acquire() {
    if (lockFd_ >= 0)
        return Outcome::First;
    if (runtimeDir_.isEmpty())
        return Outcome::Unavailable;
    const QByteArray path = QFile::encodeName(lockPath());
    // Close-on-exec: programs started later (the TIFF converter, the on-screen keyboard) must not
    // inherit the lock and keep it after this instance ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Outcome::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return Outcome::First;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK)
        return Outcome::Unavailable;
    SendActivationRequest();
    return Outcome::Second;
}

bool SingleInstance::SendActivationRequest() const {
    QElapsedTimer clock;
    clock.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath(), QIODevice::WriteOnly);
        if (socket.waitForConnected(kRetryPauseMs * 4)) {
            socket.write(kActivateRequest);
            const bool written = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return written;
        }
        QThread::msleep(kRetryPauseMs);
    } while (clock.elapsed() < kConnectPatienceMs);
    return false;
}

bool SingleInstance::Listen() {
    if (lockFd_ < 0)
        return false;
    if (server_)
        return server_->isListening();
    // Holding the lock proves that no other instance owns the socket: a leftover is stale.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            ReadRequest(socket);
            socket->deleteLater();
        });
        // The request may have arrived with the connection, before the signals were connected.
        ReadRequest(socket);
    }
}

void SingleInstance::ReadRequest(QLocalSocket* socket) {
    // Only complete requests count; anything else a peer sends is dropped.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(64);
        if (line == kActivateRequest)
            emit activationRequested();
    }
    if (socket->bytesAvailable() > 64)
        socket->abort();
}

void SingleInstance::Release() {
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
        QLocalServer::removeServer(socketPath());
    }
    if (lockFd_ >= 0) {
        // The lock file itself stays: removing it would let two instances lock two different files.
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace ui
