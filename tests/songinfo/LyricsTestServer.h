/*
 * Serves HTTP on a free local port for the lyrics tests. It records each connection's request head
 * and, unless silent, answers with the configured status and body, after delayMs when that is set.
 * Tests set the public fields before a search and read requests, heads, lastValue and
 * droppedByClient afterwards. Each reply closes its connection, and a connection the client closes
 * before any answer is counted.
 */
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A real HTTP server on 127.0.0.1 that answers every request with the canned reply and
// records what it was asked.
class LyricsTestServer : public QObject
{
public:
    int status = 200;
    QByteArray body = "[]";
    int delayMs = 0;
    bool silent = false;      // takes the request and never answers
    int droppedByClient = 0;  // connections the client closed before any answer
    QList<QUrl> requests;    // path and query of every request
    QList<QByteArray> heads; // the raw request heads

    LyricsTestServer()
    {
        // Port 0 lets the system pick a free port, which address() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal can stand for several.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // A query item of the last request, decoded as a web server decodes a form ("+" is a blank).
    QString lastValue(const QString &key) const
    {
        if (requests.isEmpty())
            return QString();
        // Splitting the encoded form keeps any '&' or '=' inside a value from being taken as a
        // separator.
        const QByteArray query = requests.last().query(QUrl::FullyEncoded).toLatin1();
        for (const QByteArray &item : query.split('&')) {
            const qsizetype eq = item.indexOf('=');
            // An item with no '=' gets an empty value.
            QByteArray name = item.left(eq), value = eq < 0 ? QByteArray() : item.mid(eq + 1);
            if (QString::fromUtf8(QByteArray::fromPercentEncoding(name.replace('+', ' '))) == key)
                return QString::fromUtf8(QByteArray::fromPercentEncoding(value.replace('+', ' ')));
        }
        // Tells a missing item apart from one whose value is empty.
        return QStringLiteral("<absent>");
    }

private:
    void serve(QTcpSocket *socket)
    {
        // One buffer per connection, freed when that connection disconnects.
        auto *buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, buffer] {
            // The flag is set only when an answer is written, so a silent or still-delayed
            // connection that the client closes counts as dropped.
            if (!socket->property("answered").toBool())
                ++droppedByClient;
            delete buffer;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Only the head matters, and nothing is recorded until its blank line has arrived.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            heads << head;
            // The request line holds the method, target and version; the target, or an empty value
            // if it is absent, becomes the recorded URL.
            const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            requests << QUrl::fromEncoded(words.value(1));
            if (silent)
                return;
            // A delayed answer may run after the client has closed and the socket has been
            // deleted, and the guard then skips it.
            QPointer<QTcpSocket> guard(socket);
            const auto answer = [this, guard] {
                if (!guard)
                    return;
                guard->setProperty("answered", true);
                // Content-Length and Connection: close let the client know where the body ends.
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\n"
                                   "Content-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                guard->write(reply);
                guard->disconnectFromHost();
            };
            if (delayMs > 0)
                QTimer::singleShot(delayMs, socket, answer);
            else
                answer();
        });
    }

    QTcpServer m_server;
};
