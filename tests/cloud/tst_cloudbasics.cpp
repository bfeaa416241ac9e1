// Request signing and addressing, reply messages and the credential block,
// without a server.
#include "app/appcontext.h"
#include "app/appsettings.h"
#include "cloud/cloudcredentials.h"
#include "cloud/cloudreply.h"
#include "cloud/hmacsha.h"
#include "cloud/qamazonconnection.h"
#include "testenv.h"

#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using Params = QHash<QString, QString>;

namespace {
QStringList names(const QUrl &url)
{
    QStringList out;
    for (const auto &item : QUrlQuery(url).queryItems())
        out << item.first;
    return out;
}
} // namespace

class TestCloudBasics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::initApp(); }
    void init() { m_data.reset(TestEnv::freshDataFolder()); }
    void hmacMatchesFramework();
    void cleanErrorString_data();
    void cleanErrorString();
    void replyMessages_data();
    void replyMessages();
    void request();
    void addressing_data();
    void addressing();
    void endpointFromSettings();
    void credentialBlock();
    void badCredentialBlocks_data();
    void badCredentialBlocks();
    void sealCredentialsCommand();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestCloudBasics::hmacMatchesFramework()
{
    // every key length around and beyond the block size, both hashes
    const QByteArray message = "GET\n\n\n1790000000\n/lattica/a@b.com/enc";
    for (int len = 0; len <= 130; ++len) {
        QByteArray key;
        for (int i = 0; i < len; ++i)
            key.append(char((i * 37 + len) & 0xff));
        for (bool sha256 : {false, true}) {
            const auto algorithm = sha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1;
            QCOMPARE(HmacSHA::hash(sha256, message, key),
                     QString(QMessageAuthenticationCode::hash(message, key, algorithm).toBase64()));
        }
    }
}

void TestCloudBasics::cleanErrorString_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("middle") << "Error transferring https://l.s3.amazonaws.com/a?AWSAccessKeyId=K&Signature=a%2B - server replied: Forbidden"
                            << "Error transferring  - server replied: Forbidden";
    QTest::newRow("end") << "Host unreachable for http://127.0.0.1:9/x?Signature=s" << "Host unreachable for ";
    QTest::newRow("none") << "Connection refused" << "Connection refused";
    QTest::newRow("first only") << "http://a/x?Signature=1 then http://b" << " then http://b";
}

void TestCloudBasics::cleanErrorString()
{
    QFETCH(QString, raw);
    QFETCH(QString, cleaned);
    QCOMPARE(QAmazonConnection::cleanErrorString(raw), cleaned);
}

void TestCloudBasics::replyMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString connect = "Failed to connect: Do you have an internet connection?";
    const QString time = "Check that your device time is correct. It must be within 2 mins of actual time";
    QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << connect;
    QTest::newRow("unknown network") << int(QNetworkReply::UnknownNetworkError) << connect;
    QTest::newRow("denied") << int(QNetworkReply::ContentAccessDenied) << "Access denied. " + time + ", and account is correct";
    QTest::newRow("not permitted") << int(QNetworkReply::ContentOperationNotPermittedError) << "Connection not permitted. " + time;
    QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << "Failed to find your account or catalogue data in the cloud.";
    QTest::newRow("other") << int(QNetworkReply::InternalServerError) << "Error transferring  - server replied: Internal Server Error, (401)";
    QTest::newRow("debug") << -1 << "replyError 201 Error transferring  - server replied: Internal Server Error";
}

void TestCloudBasics::replyMessages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    // in debug mode the code shows, but never the signed address
    AppContext::userSettings()->setValue("debug", code < 0);
    const QString raw = "Error transferring http://127.0.0.1:1/lattica/x?AWSAccessKeyId=K&Signature=S - server "
                        "replied: Internal Server Error";
    QCOMPARE(cloudReplyMessage(code < 0 ? 201 : code, raw), message);
}

void TestCloudBasics::request()
{
    // what the server tests cannot see: listing keys never reach a HEAD, a
    // listing without delimiter still sends it, no content type is set
    QAmazonConnection conn("AKID", "secret", CloudEndpoint());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QNetworkRequest request = conn.createRequest(
        {{"verb", "HEAD"}, {"bucket", "lattica"}, {"filename", "k"}, {"prefix", "p"}, {"x-amz-acl", "public-read"}});
    QCOMPARE(names(request.url()), QStringList({"AWSAccessKeyId", "Signature", "Expires"}));
    const qint64 expires = QUrlQuery(request.url()).queryItemValue("Expires").toLongLong();
    QVERIFY(expires >= before + 200 && expires <= QDateTime::currentSecsSinceEpoch() + 200);
    QVERIFY(request.rawHeaderList().isEmpty() && request.header(QNetworkRequest::ContentTypeHeader).isNull());
    request = conn.createRequest({{"verb", "GET"}, {"bucket", "lattica"}, {"prefix", "p/"}});
    QCOMPARE(names(request.url()), QStringList({"AWSAccessKeyId", "Signature", "list-type", "prefix", "delimiter", "Expires"}));
    QCOMPARE(QUrlQuery(request.url()).queryItemValue("delimiter"), QString(""));
}

void TestCloudBasics::addressing_data()
{
    QTest::addColumn<bool>("pathStyle");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    QTest::newRow("virtual-hosted") << false << "lattica" << "a@b.com/enc" << "https://lattica.s3.amazonaws.com/a@b.com/enc";
    QTest::newRow("virtual-hosted folder") << false << "lattica" << "" << "https://lattica.s3.amazonaws.com/";
    QTest::newRow("service root") << false << "" << "" << "https://s3.amazonaws.com/";
    QTest::newRow("path-style") << true << "lattica" << "a b/c.zip" << "http://127.0.0.1:4568/lattica/a%20b/c.zip";
    QTest::newRow("path-style listing") << true << "lattica" << "" << "http://127.0.0.1:4568/lattica/";
}

void TestCloudBasics::addressing()
{
    QFETCH(bool, pathStyle);
    QFETCH(QString, bucket);
    QFETCH(QString, key);
    QFETCH(QString, address);
    QAmazonConnection conn("AKID", "secret", pathStyle ? CloudEndpoint{"http", "127.0.0.1", 4568, true} : CloudEndpoint());
    Params params{{"verb", "GET"}};
    if (!bucket.isEmpty())
        params.insert("bucket", bucket);
    if (!key.isEmpty())
        params.insert("filename", key);
    QCOMPARE(conn.createRequest(params).url().toString(QUrl::RemoveQuery | QUrl::FullyEncoded), address);
}

void TestCloudBasics::endpointFromSettings()
{
    QCOMPARE(QAmazonConnection("K", "S").endpoint().urlText("lattica", "k"), QString("https://lattica.s3.amazonaws.com/k"));
    appSettings *user = AppContext::userSettings();
    user->setValue("storageScheme_s", "HTTP");
    user->setValue("storageHost_s", "127.0.0.1");
    user->setValue("storagePort_i", 9000);
    user->setValue("storagePathStyle_b", "true");
    QCOMPARE(QAmazonConnection("K", "S").endpoint().urlText("lattica", "k"), QString("http://127.0.0.1:9000/lattica/k"));
    user->setValue("storagePort_i", "junk");
    QCOMPARE(CloudEndpoint::configured().port, -1);
}

void TestCloudBasics::credentialBlock()
{
    QString error;
    const QByteArray block = CloudCredentials::seal("AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                                                    "api:key-0123456789abcdef0123456789abcdef", &error);
    QVERIFY2(QRegularExpression("^[0-9a-f]{256}$").match(QString(block)).hasMatch(), qPrintable(error));
    CloudCredentials c;
    QCOMPARE(c.decipher(block), QString());
    QCOMPARE(c.storageKeyId, QByteArray("AKIAIOSFODNN7EXAMPLE"));
    QCOMPARE(c.storageSecret, QByteArray("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"));
    QCOMPARE(c.mailCredential, QByteArray("api:key-0123456789abcdef0123456789abcdef"));
    QVERIFY(CloudCredentials::seal("a,b", "s", "m", &error).isEmpty());
    QVERIFY(CloudCredentials::seal(QByteArray(60, 'k'), QByteArray(60, 's'), "m", &error).isEmpty());
    QVERIFY(error.contains("do not fit"));

    // the controller's block and the settings sync's block are configured apart
    QCOMPARE(CloudCredentials::controllerBlock(), CloudCredentials::builtInBlock());
    QCOMPARE(CloudCredentials::settingsSyncBlock(), CloudCredentials::builtInBlock());
    const QByteArray a = CloudCredentials::seal("KA", "SA", "api:A"), b = CloudCredentials::seal("KB", "SB", "api:B");
    AppContext::userSettings()->setValue("credblock_s", QString(a));
    AppContext::userSettings()->setValue("allweddi", QString(b));
    QCOMPARE(CloudCredentials::settingsSyncBlock(), b);
    QString why;
    CloudCredentials creds;
    std::unique_ptr<QAmazonConnection> conn(createCloudConnection(CloudCredentials::controllerBlock(), &why, &creds));
    QVERIFY(conn && why.isEmpty());
    QCOMPARE(creds.mailCredential, QByteArray("api:A"));
    QCOMPARE(QUrlQuery(conn->createRequest({{"verb", "GET"}}).url()).queryItemValue("AWSAccessKeyId"), QString("KA"));
}

void TestCloudBasics::badCredentialBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("message");
    const QByteArray good = CloudCredentials::seal("K", "S", "api:M");
    QByteArray flipped = good, otherVersion = good;
    flipped[200] = flipped[200] == '0' ? '1' : '0';
    otherVersion[1] = '4';
    QTest::newRow("empty") << QByteArray() << "Security file decrypt failure: 2";
    QTest::newRow("not hex") << "zz" + good.mid(2) << "Security file decrypt failure: 2";
    QTest::newRow("odd length") << good.left(255) << "Security file decrypt failure: 2";
    QTest::newRow("changed digit") << flipped << "Security file decrypt failure: 3";
    QTest::newRow("other version") << otherVersion << "Security file decrypt failure: 2";
}

void TestCloudBasics::badCredentialBlocks()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, message);
    if (QByteArray(QTest::currentDataTag()) == "other version")
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    CloudCredentials c;
    QCOMPARE(c.decipher(block), message);
    QVERIFY(c.storageKeyId.isEmpty() && c.storageSecret.isEmpty() && c.mailCredential.isEmpty());
    // no connection, so nothing can be attempted with it
    QString why;
    QVERIFY(createCloudConnection(block, &why) == nullptr);
    QCOMPARE(why, message);
}

void TestCloudBasics::sealCredentialsCommand()
{
    auto run = [](const QStringList &args, const QByteArray &input, int *exitCode) {
        QProcess p;
        p.start(LTA_BINARY_DIR "/src/lattica-cli", QStringList{"seal-credentials"} + args);
        p.write(input);
        p.closeWriteChannel();
        *exitCode = p.waitForFinished(20000) ? p.exitCode() : -1;
        return p.readAllStandardOutput().trimmed();
    };
    int exitCode = -1;
    CloudCredentials c;
    QCOMPARE(c.decipher(run({"AKIDCLI", "SECRETCLI", "api:MAILCLI"}, "", &exitCode)), QString());
    QCOMPARE(exitCode, 0);
    QCOMPARE(c.storageKeyId + c.storageSecret + c.mailCredential, QByteArray("AKIDCLISECRETCLIapi:MAILCLI"));
    // from standard input, keeping secrets out of the process list
    QCOMPARE(c.decipher(run({}, "AKIDIN\nSECRETIN\napi:MAILIN\n", &exitCode)), QString());
    QCOMPARE(exitCode, 0);
    QCOMPARE(c.storageKeyId + c.storageSecret + c.mailCredential, QByteArray("AKIDINSECRETINapi:MAILIN"));
    QCOMPARE(run({"only-one"}, "", &exitCode), QByteArray());
    QVERIFY(exitCode > 0);
}

QTEST_GUILESS_MAIN(TestCloudBasics)
#include "tst_cloudbasics.moc"
