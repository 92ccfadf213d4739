#pragma once
// Keeps the program to one running instance per user. The first instance holds an exclusive lock on
// "<runtime folder>/<name>.lock" and listens on the local socket "<runtime folder>/<name>.socket";
// a later instance finds the lock taken, asks the first through the socket to come to the front and
// then ends. The lock is the authority: a socket left behind by a crashed instance is replaced.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,       // this process holds the lock
        Second,      // another instance holds it and was asked to come to the front
        Unavailable, // no lock could be made (no runtime folder): the program runs unguarded
    };

    // runtimeDir empty: the user's runtime folder ($XDG_RUNTIME_DIR, or Qt's fallback for it).
    explicit SingleInstance(QString runtimeDir = QString(), QString name = QStringLiteral("orvex"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; when another instance holds it, sends it the request to come forward.
    Outcome Acquire();
    // Starts answering later instances (only after Acquire gave First). False when the socket cannot
    // be made; the lock still stands.
    bool Listen();
    // Stops listening, removes the socket and gives up the lock. Called at exit; safe to repeat.
    void Release();

    bool holdsLock() const { return lockFd_ >= 0; }
    QString lockPath() const;
    QString socketPath() const;

    static QString DefaultRuntimeDir();

signals:
    // A later instance asked this one to come to the front.
    void activationRequested();

private:
    void OnNewConnection();
    void ReadRequest(QLocalSocket* socket);
    bool SendActivationRequest() const;

    QString runtimeDir_;
    QString name_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

} // namespace ui
