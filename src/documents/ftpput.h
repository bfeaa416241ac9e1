#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

// Puts one file on an FTP server so that it appears whole or not at all:
// the bytes go to a temporary name beside the target ("<name>.part") and
// are renamed onto it (RNFR/RNTO) only once the server has them all. A
// second call for the same target overwrites what an interrupted one left.
// When the target already holds exactly this many bytes the file is taken
// as delivered and nothing is sent (a retry after the rename went through).
// Waits in a local event loop; no step may stay silent longer than the
// transfer timeout.
class FtpPut : public QObject
{
    Q_OBJECT
public:
    explicit FtpPut(QObject *parent = nullptr);
    ~FtpPut() override;

    // url: ftp://user:password@host:port/path. "" on success, else the
    // error (never holding the password).
    QString put(const QUrl &url, const QString &localPath);

    // The temporary name used for a target path.
    static QString partName(const QString &path) { return path + QStringLiteral(".part"); }

private:
    struct Reply
    {
        int code = 0; // 0: none came (the error is set)
        QString text;
    };
    bool connectTo(QTcpSocket *socket, const QString &host, quint16 port);
    Reply command(const QByteArray &line);
    Reply readReply();
    bool waitReadable(QTcpSocket *socket);
    QString sendData(const QString &remote, const QString &localPath);

    QTcpSocket *m_control = nullptr;
    QByteArray m_buffer;
    QString m_error;
    QString m_host;
    int m_timeoutMs = 15000;
};
