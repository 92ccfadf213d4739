#pragma once
// Keeps the program to one running instance per program folder: the database, the pictures and the
// fixed temporary files ("Cdib_t.bmp", "dcm_t.bmp", ...) all lie in that folder, so two copies on one
// folder (two users, or one user on two displays) could write each other's files.
//
// The first instance holds an exclusive lock on "<folder>/<name>.lock" and writes who it is into the
// file (process, user, host and display); it listens on a local socket in its user's runtime folder,
// named after the folder. A later instance that finds the lock taken asks the first, through that
// socket, to come to the front, when the first runs for the same user on the same display and host.
// Otherwise, or when the first does not answer, it cannot bring it up and says so (Elsewhere). The
// lock is the authority: a socket left behind by a crashed instance is replaced.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,       // this process holds the lock
        Second,      // another instance holds it and was asked to come to the front
        Elsewhere,   // another instance holds it that cannot be brought to the front from here
        Unavailable, // no lock could be made: the program runs unguarded
    };

    // Who holds the lock, as the holder wrote it; empty fields when unknown.
    struct Holder {
        qint64 pid = 0;
        qint64 uid = -1;
        QString user;
        QString host;
        QString display;
    };

    // `folder`: the program folder, where the lock lies. `runtimeDir` empty: the user's runtime
    // folder ($XDG_RUNTIME_DIR, or Qt's fallback for it). `display` empty: CurrentDisplay().
    explicit SingleInstance(QString folder, QString runtimeDir = QString(), QString display = QString(),
                            QString name = QStringLiteral("orvex"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; when another instance holds it, asks it to come forward where it can.
    Outcome Acquire();
    // Starts answering later instances (only after Acquire gave First). False when the socket cannot
    // be made; the lock still stands.
    bool Listen();
    // Stops listening, removes the socket and gives up the lock. Called at exit; safe to repeat.
    void Release();

    bool holdsLock() const { return lockFd_ >= 0; }
    // After Second or Elsewhere: the instance that holds the lock, as far as it is known.
    const Holder& holder() const { return holder_; }
    QString lockPath() const;
    QString socketPath() const;
    // How long a later instance waits for the first to answer (it may not listen yet).
    void setConnectPatience(int ms) { connectPatienceMs_ = ms; }

    static QString DefaultRuntimeDir();
    // The display this process shows its windows on: the X display, the Wayland display or the
    // name of Qt's platform.
    static QString CurrentDisplay();

signals:
    // A later instance asked this one to come to the front.
    void activationRequested();

private:
    void WriteHolder();
    bool ReadHolder(int fd);
    bool HolderIsHere() const;
    void OnNewConnection();
    void ReadRequest(QLocalSocket* socket);
    bool SendActivationRequest() const;

    QString folder_;
    QString runtimeDir_;
    QString display_;
    QString name_;
    int lockFd_ = -1;
    bool lockWritable_ = false;
    int connectPatienceMs_ = 3000;
    Holder holder_;
    QLocalServer* server_ = nullptr;
};

} // namespace ui
