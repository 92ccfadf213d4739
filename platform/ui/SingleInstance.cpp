#include "platform/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ui {
namespace {

const QByteArray kActivateRequest = "activate\n";

constexpr int kRetryPauseMs = 50;
// The holder's record in the lock file is a few short lines; more is not read.
constexpr std::size_t kHolderRecordLimit = 1024;
// Values from the lock file appear in a message: short, printable.
constexpr qsizetype kHolderValueLimit = 64;

QString HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString UserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::getuid());
}

QString CleanValue(QString value) {
    value.truncate(kHolderValueLimit);
    for (QChar& c : value) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return value.trimmed();
}

// Replaces the file's contents with `record`; false when that could not be done.
bool ReplaceContents(int fd, const QByteArray& record) {
    if (::ftruncate(fd, 0) != 0)
        return false;
    return ::pwrite(fd, record.constData(), static_cast<std::size_t>(record.size()), 0) == record.size();
}

// The socket belongs to the folder: one name per folder, short enough for a socket path.
QString FolderKey(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    const QByteArray path = QFile::encodeName(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString runtimeDir, QString display, QString name,
                               QObject* parent)
    : QObject(parent), folder_(std::move(folder)),
      runtimeDir_(runtimeDir.isEmpty() ? DefaultRuntimeDir() : std::move(runtimeDir)),
      display_(std::move(display)), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    Release();
}

QString SingleInstance::DefaultRuntimeDir() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::CurrentDisplay() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return qEnvironmentVariable("DISPLAY", QStringLiteral(":0"));
    if (platform.startsWith(QLatin1String("wayland")))
        return qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    return platform;
}

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(name_ + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath() const {
    return QDir(runtimeDir_)
        .filePath(name_ + QLatin1Char('-') + FolderKey(folder_) + QStringLiteral(".socket"));
}

SingleInstance::Outcome SingleInstance::Acquire() {
    if (lockFd_ >= 0)
        return Outcome::First;
    holder_ = Holder{};
    if (folder_.isEmpty())
        return Outcome::Unavailable;
    if (display_.isEmpty())
        display_ = CurrentDisplay();
    const QByteArray path = QFile::encodeName(lockPath());
    // Every user of the folder must be able to lock the file, so it is made for all that the umask
    // allows; a user who may only read it can still lock it. Close-on-exec: programs started later
    // (the TIFF converter, the on-screen keyboard) must not inherit the lock and keep it after this
    // instance ends. A symbolic link is not followed and only a regular file is used.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    bool writable = true;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = ::open(path.constData(), O_RDONLY | kFlags);
        writable = false;
    }
    if (fd < 0)
        return Outcome::Unavailable;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        lockWritable_ = writable;
        WriteHolder();
        return Outcome::First;
    }
    const int error = errno;
    const bool known = error == EWOULDBLOCK && ReadHolder(fd);
    ::close(fd);
    if (error != EWOULDBLOCK)
        return Outcome::Unavailable;
    // Another user's, display's or machine's instance cannot be brought forward from here; one of
    // this user here is asked through the socket, which also answers when the record is unknown.
    if (known && !HolderIsHere())
        return Outcome::Elsewhere;
    return SendActivationRequest() ? Outcome::Second : Outcome::Elsewhere;
}

void SingleInstance::WriteHolder() {
    if (!lockWritable_)
        return;
    const QByteArray record = QStringLiteral("pid=%1\nuid=%2\nuser=%3\nhost=%4\ndisplay=%5\n")
                                  .arg(::getpid())
                                  .arg(::getuid())
                                  .arg(UserName(), HostName(), display_)
                                  .toUtf8();
    // The record only names the holder for a later instance; the lock works without it.
    ReplaceContents(lockFd_, record);
}

bool SingleInstance::ReadHolder(int fd) {
    char buffer[kHolderRecordLimit];
    const ssize_t size = ::pread(fd, buffer, sizeof buffer, 0);
    if (size <= 0)
        return false;
    Holder holder;
    for (const QByteArray& line : QByteArray(buffer, size).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = CleanValue(QString::fromUtf8(line.mid(equals + 1)));
        bool ok = false;
        if (key == "pid") {
            holder.pid = value.toLongLong(&ok);
            if (!ok || holder.pid <= 0)
                holder.pid = 0;
        } else if (key == "uid") {
            holder.uid = value.toLongLong(&ok);
            if (!ok || holder.uid < 0)
                holder.uid = -1;
        } else if (key == "user") {
            holder.user = value;
        } else if (key == "host") {
            holder.host = value;
        } else if (key == "display") {
            holder.display = value;
        }
    }
    if (holder.pid == 0 || holder.uid < 0 || holder.host.isEmpty() || holder.display.isEmpty())
        return false;
    // A holder that could only read the file leaves the record of an earlier one: a process of this
    // host that no longer exists wrote it.
    if (holder.host == HostName() && ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH)
        return false;
    holder_ = holder;
    return true;
}

bool SingleInstance::HolderIsHere() const {
    return holder_.uid == static_cast<qint64>(::getuid()) && holder_.host == HostName() &&
           holder_.display == display_;
}

bool SingleInstance::SendActivationRequest() const {
    // A first instance takes its lock before it listens, so a later one may find the lock taken
    // while the socket is not there yet; it tries for a while.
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
    } while (clock.elapsed() < connectPatienceMs_);
    return false;
}

bool SingleInstance::Listen() {
    if (lockFd_ < 0 || runtimeDir_.isEmpty())
        return false;
    if (server_)
        return server_->isListening();
    // Holding the lock proves that no other instance of this folder owns the socket: a leftover is
    // stale.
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
        // The record goes with the lock; the lock file itself stays: removing it would let two
        // instances lock two different files.
        if (lockWritable_)
            ReplaceContents(lockFd_, {});
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace ui
