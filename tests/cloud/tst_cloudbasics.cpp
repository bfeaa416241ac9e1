// Request signing and addressing, reply messages and the credential block,
// without a server.
#include "cloud/cloudreply.h"
#include "cloud/hmacsha.h"
#include "cloudfixture.h"

#include <QMessageAuthenticationCode>
#include <QUrlQuery>

class TestCloudBasics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::initApp(); }
    void init() { m_data.reset(TestEnv::freshDataFolder()); }
    void hmacMatchesFramework()
    {
        // key lengths around and beyond the block size, both hashes
        const QByteArray message = "GET\n\n\n1790000000\n/lattica/a@b.com/enc";
        for (int len : {0, 1, 40, 63, 64, 65, 130}) {
            const QByteArray key = QByteArray("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY").repeated(4).left(len);
            for (auto algorithm : {QCryptographicHash::Sha1, QCryptographicHash::Sha256})
                QCOMPARE(HmacSHA::hash(algorithm == QCryptographicHash::Sha256, message, key),
                         QString(QMessageAuthenticationCode::hash(message, key, algorithm).toBase64()));
        }
    }

    void replyMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");
        const QString time = "Check that your device time is correct. It must be within 2 mins of actual time";
        const QString raw = "Error transferring http://127.0.0.1:1/lattica/a b?AWSAccessKeyId=K&Signature=S - server "
                            "replied: Internal Server Error";
        QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << raw << "Failed to connect: Do you have an internet connection?";
        QTest::newRow("denied") << int(QNetworkReply::ContentAccessDenied) << raw << "Access denied. " + time + ", and account is correct";
        QTest::newRow("not permitted") << int(QNetworkReply::ContentOperationNotPermittedError) << raw << "Connection not permitted. " + time;
        QTest::newRow("other, told by code") << int(QNetworkReply::InternalServerError) << ""
                                             << "Network error (InternalServerError 401)";
        QTest::newRow("other, with status") << int(QNetworkReply::InternalServerError)
                                            << networkErrorText(QNetworkReply::InternalServerError, 500)
                                            << "Internal Server Error (HTTP 500, InternalServerError 401)";
        QTest::newRow("other, raw text handed in") << int(QNetworkReply::InternalServerError) << raw
                                                   << "Error transferring  - server replied: Internal Server Error";
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << ""
                                 << "Connection refused (ConnectionRefusedError 1)";
        QTest::newRow("debug") << -1 << raw
                               << "replyError Network error (ContentAccessDenied 201) Error transferring  - server replied: Internal Server Error";
    }

    void replyMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, detail);
        QFETCH(QString, message);
        // in debug mode the code shows, but never the signed address
        AppContext::userSettings()->setValue("debug", code < 0);
        QCOMPARE(cloudReplyMessage(code < 0 ? 201 : code, detail), message);
    }

    void requests()
    {
        auto address = [](QAmazonConnection &conn, const QHash<QString, QString> &params) {
            return conn.createRequest(params).url().toString(QUrl::RemoveQuery | QUrl::FullyEncoded);
        };
        // unconfigured: the real service, virtual-hosted
        QAmazonConnection real("AKID", "secret"), local("AKID", "secret", CloudEndpoint{"http", "127.0.0.1", 4568, true});
        QCOMPARE(address(real, {{"verb", "GET"}, {"bucket", "lattica"}, {"filename", "a@b.com/enc"}}), QString("https://lattica.s3.amazonaws.com/a%40b.com/enc"));
        QCOMPARE(address(real, {{"verb", "GET"}}), QString("https://s3.amazonaws.com/"));
        QCOMPARE(address(local, {{"verb", "GET"}, {"bucket", "lattica"}, {"filename", "a b/c.zip"}}), QString("http://127.0.0.1:4568/lattica/a%20b/c.zip"));
        // what the server tests cannot see: listing keys never reach a HEAD, a
        // listing without delimiter still sends it, no content type is set
        const QRegularExpression values("=[^&]*");
        QNetworkRequest request = real.createRequest(
            {{"verb", "HEAD"}, {"bucket", "lattica"}, {"filename", "k"}, {"prefix", "p"}, {"x-amz-acl", "public-read"}});
        QCOMPARE(request.url().query().remove(values), QString("AWSAccessKeyId&Signature&Expires"));
        QVERIFY(request.rawHeaderList().isEmpty() && request.header(QNetworkRequest::ContentTypeHeader).isNull());
        const QString listing = real.createRequest({{"verb", "GET"}, {"bucket", "lattica"}, {"prefix", "p/"}}).url().query();
        QCOMPARE(QString(listing).remove(values), QString("AWSAccessKeyId&Signature&list-type&prefix&delimiter&Expires"));
        QVERIFY2(QUrlQuery(listing).queryItemValue("delimiter").isEmpty(), qPrintable(listing));
    }

    void credentialBlock()
    {
        // round trips are shown by the command below and by every server test
        QString error;
        const QByteArray block = CloudCredentials::seal("AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "api:key-0123", &error);
        QVERIFY2(QRegularExpression("^[0-9a-f]{256}$").match(QString(block)).hasMatch(), qPrintable(error));
        QVERIFY(CloudCredentials::seal("a,b", "s", "m", &error).isEmpty());
        QVERIFY(CloudCredentials::seal(QByteArray(60, 'k'), QByteArray(60, 's'), "m", &error).isEmpty());
    }

    void badCredentialBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("message");
        QByteArray flipped = CloudCredentials::seal("K", "S", "api:M");
        QTest::newRow("not hex") << "zz" + flipped.mid(2) << "Security file decrypt failure: 2";
        flipped[200] = flipped[200] == '0' ? '1' : '0';
        QTest::newRow("changed digit") << flipped << "Security file decrypt failure: 3";
    }

    void badCredentialBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, message);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
        CloudCredentials c;
        QCOMPARE(c.decipher(block), message);
        QVERIFY(c.storageKeyId.isEmpty() && c.storageSecret.isEmpty() && c.mailCredential.isEmpty());
        // no connection, so nothing can be attempted with it
        QString why;
        QVERIFY(createCloudConnection(block, &why) == nullptr);
        QCOMPARE(why, message);
    }

    void sealCredentialsCommand()
    {
        // from the arguments, and from standard input (keeping secrets out of the process list)
        const QStringList values{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "api:key-0123"};
        for (const QStringList &args : {values, QStringList{}}) {
            QByteArray block;
            QCOMPARE(CloudFixture::runCli(QStringList{"seal-credentials"} + args, &block, args.isEmpty() ? (values.join('\n') + '\n').toLatin1() : ""), 0);
            CloudCredentials c;
            QCOMPARE(c.decipher(block.trimmed()), QString());
            QCOMPARE(QStringList({c.storageKeyId, c.storageSecret, c.mailCredential}), values);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

QTEST_GUILESS_MAIN(TestCloudBasics)
#include "tst_cloudbasics.moc"
