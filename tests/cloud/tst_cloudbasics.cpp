#include "app/appcontext.h"
#include "app/appsettings.h"
#include "app/textcipher.h"
#include "cloud/cloudcredentials.h"
#include "cloud/cloudreply.h"
#include "cloud/hmacsha.h"
#include "cloud/qamazonconnection.h"
#include "testenv.h"

#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using Params = QHash<QString, QString>;

namespace {
QStringList queryKeys(const QUrl &url)
{
    QStringList keys;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    for (const auto &item : items)
        keys << item.first;
    return keys;
}
} // namespace

class TestCloudBasics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void hmacKnownVectors_data();
    void hmacKnownVectors();
    void hmacMatchesFrameworkForAllKeyLengths();
    void cleanErrorString_data();
    void cleanErrorString();
    void replyMessages_data();
    void replyMessages();
    void replyMessagesInDebugModeStayClean();
    void requestQueryAndHeaders_data();
    void requestQueryAndHeaders();
    void requestAddressing_data();
    void requestAddressing();
    void endpointFromSettings();
    void credentialBlockRoundTrip();
    void badCredentialBlocks_data();
    void badCredentialBlocks();
    void configuredBlocks();
    void sealCredentialsCommand();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestCloudBasics::initTestCase()
{
    TestEnv::initApp();
}

void TestCloudBasics::init()
{
    m_data.reset(TestEnv::freshDataFolder());
}

void TestCloudBasics::hmacKnownVectors_data()
{
    QTest::addColumn<bool>("sha256");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("hexDigest");
    // RFC 2202 and RFC 4231
    QTest::newRow("sha1 case 1") << false << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                 << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("sha1 case 2") << false << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                 << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("sha1 key longer than block")
        << false << QByteArray(80, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
        << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("sha256 case 1") << true << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                   << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    QTest::newRow("sha256 case 2") << true << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                   << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

void TestCloudBasics::hmacKnownVectors()
{
    QFETCH(bool, sha256);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, hexDigest);
    const QString b64 = HmacSHA::hash(sha256, message, key);
    QCOMPARE(QByteArray::fromBase64(b64.toLatin1()).toHex(), hexDigest);
}

void TestCloudBasics::hmacMatchesFrameworkForAllKeyLengths()
{
    const QByteArray message = "GET\n\n\n1790000000\n/lattica/a@b.com/enc";
    for (int len = 0; len <= 130; ++len) {
        QByteArray key;
        for (int i = 0; i < len; ++i)
            key.append(char((i * 37 + len) & 0xff));
        for (bool sha256 : {false, true}) {
            const auto algorithm = sha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1;
            const QByteArray expected = QMessageAuthenticationCode::hash(message, key, algorithm).toBase64();
            QCOMPARE(HmacSHA::hash(sha256, message, key), QString::fromLatin1(expected));
        }
    }
}

void TestCloudBasics::cleanErrorString_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("address in the middle")
        << "Error transferring https://lattica.s3.amazonaws.com/a?AWSAccessKeyId=K&Signature=abc%2B - server replied: Forbidden"
        << "Error transferring  - server replied: Forbidden";
    QTest::newRow("address at the end") << "Host unreachable for http://127.0.0.1:9/x?Signature=s"
                                        << "Host unreachable for ";
    QTest::newRow("no address") << "Connection refused" << "Connection refused";
    QTest::newRow("only the first address") << "http://a/x?Signature=1 then http://b" << " then http://b";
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
    QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << connect;
    QTest::newRow("unknown network error") << int(QNetworkReply::UnknownNetworkError) << connect;
    QTest::newRow("access denied")
        << int(QNetworkReply::ContentAccessDenied)
        << "Access denied. Check that your device time is correct. It must be within 2 mins of actual time, and account is correct";
    QTest::newRow("not permitted")
        << int(QNetworkReply::ContentOperationNotPermittedError)
        << "Connection not permitted. Check that your device time is correct. It must be within 2 mins of actual time";
    QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError)
                               << "Failed to find your account or catalogue data in the cloud.";
    QTest::newRow("other, cleaned")
        << int(QNetworkReply::InternalServerError)
        << "Error transferring  - server replied: Internal Server Error, (401)";
}

void TestCloudBasics::replyMessages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString raw = "Error transferring http://127.0.0.1:1/lattica/x?AWSAccessKeyId=K&Signature=S - server "
                        "replied: Internal Server Error";
    QCOMPARE(cloudReplyMessage(code, raw), message);
}

void TestCloudBasics::replyMessagesInDebugModeStayClean()
{
    AppContext::userSettings()->setValue("debug", true);
    const QString msg = cloudReplyMessage(201, "Error transferring http://h/x?Signature=S - server replied: Forbidden");
    QCOMPARE(msg, QString("replyError 201 Error transferring  - server replied: Forbidden"));
    AppContext::userSettings()->setValue("debug", false);
    QVERIFY(cloudReplyMessage(201, "x").startsWith("Access denied."));
}

void TestCloudBasics::requestQueryAndHeaders_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QVariantMap>("headers");

    QTest::newRow("listing with token")
        << Params{{"verb", "GET"}, {"bucket", "lattica"}, {"prefix", "a+b@x.com/xfer/"},
                  {"delimiter", "/"}, {"continuation-token", "1a+b/c=="}}
        << QStringList{"AWSAccessKeyId", "Signature", "list-type", "prefix", "delimiter",
                       "continuation-token", "Expires"}
        << QVariantMap{{"list-type", "2"}, {"prefix", "a%2Bb@x.com/xfer/"}, {"continuation-token", "1a%2Bb/c=="}}
        << QVariantMap{};
    QTest::newRow("listing without delimiter sends it empty")
        << Params{{"verb", "GET"}, {"bucket", "lattica"}, {"prefix", "p/"}}
        << QStringList{"AWSAccessKeyId", "Signature", "list-type", "prefix", "delimiter", "Expires"}
        << QVariantMap{{"delimiter", ""}} << QVariantMap{};
    QTest::newRow("conditional get")
        << Params{{"verb", "GET"}, {"bucket", "lattica"}, {"filename", "k"}, {"If-None-Match", "\"e1\""},
                  {"ifModifiedSince", "Sun, 06 Dec 2026 10:00:00 GMT"}}
        << QStringList{"AWSAccessKeyId", "Signature", "Expires"} << QVariantMap{}
        << QVariantMap{{"If-None-Match", "\"e1\""}, {"If-Modified-Since", "Sun, 06 Dec 2026 10:00:00 GMT"}};
    QTest::newRow("head ignores listing keys")
        << Params{{"verb", "HEAD"}, {"bucket", "lattica"}, {"filename", "k"}, {"prefix", "p"}, {"x-amz-acl", "public-read"}}
        << QStringList{"AWSAccessKeyId", "Signature", "Expires"} << QVariantMap{} << QVariantMap{};
}

void TestCloudBasics::requestQueryAndHeaders()
{
    QFETCH(Params, params);
    QFETCH(QStringList, keys);
    QFETCH(QVariantMap, values);
    QFETCH(QVariantMap, headers);

    QAmazonConnection conn("AKID", "secret", CloudEndpoint());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QNetworkRequest request = conn.createRequest(params);
    const QUrl url = request.url();
    QCOMPARE(queryKeys(url), keys);

    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue("AWSAccessKeyId"), QString("AKID"));
    const qint64 expires = query.queryItemValue("Expires").toLongLong();
    QVERIFY2(expires >= before + 200 && expires <= QDateTime::currentSecsSinceEpoch() + 200,
             qPrintable(QString::number(expires - before)));
    const QString signature = query.queryItemValue("Signature", QUrl::FullyEncoded);
    QVERIFY(!signature.contains('/') && !signature.contains('+'));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QCOMPARE(query.queryItemValue(it.key(), QUrl::PrettyDecoded), it.value().toString());
    // a literal "+" would reach the service as a blank
    QVERIFY(!url.toEncoded().contains('+'));

    QStringList headerNames;
    for (const QByteArray &h : request.rawHeaderList())
        headerNames << QString::fromLatin1(h);
    QCOMPARE(headerNames.size(), headers.size());
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        QCOMPARE(QString::fromLatin1(request.rawHeader(it.key().toLatin1())), it.value().toString());
    QVERIFY(request.header(QNetworkRequest::ContentTypeHeader).isNull());
}

void TestCloudBasics::requestAddressing_data()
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

void TestCloudBasics::requestAddressing()
{
    QFETCH(bool, pathStyle);
    QFETCH(QString, bucket);
    QFETCH(QString, key);
    QFETCH(QString, address);
    CloudEndpoint e;
    if (pathStyle) {
        e.scheme = "http";
        e.host = "127.0.0.1";
        e.port = 4568;
        e.pathStyle = true;
    }
    QAmazonConnection conn("AKID", "secret", e);
    QHash<QString, QString> params{{"verb", "GET"}};
    if (!bucket.isEmpty())
        params.insert("bucket", bucket);
    if (!key.isEmpty())
        params.insert("filename", key);
    const QUrl url = conn.createRequest(params).url();
    QCOMPARE(url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded), address);
}

void TestCloudBasics::endpointFromSettings()
{
    const CloudEndpoint defaults = CloudEndpoint::configured();
    QCOMPARE(defaults.scheme, QString("https"));
    QCOMPARE(defaults.host, QString("s3.amazonaws.com"));
    QCOMPARE(defaults.port, -1);
    QVERIFY(!defaults.pathStyle);

    appSettings *user = AppContext::userSettings();
    user->setValue("storageScheme_s", "HTTP");
    user->setValue("storageHost_s", "127.0.0.1");
    user->setValue("storagePort_i", 9000);
    user->setValue("storagePathStyle_b", "true");
    const CloudEndpoint e = CloudEndpoint::configured();
    QCOMPARE(e.scheme, QString("http"));
    QCOMPARE(e.host, QString("127.0.0.1"));
    QCOMPARE(e.port, 9000);
    QVERIFY(e.pathStyle);
    QAmazonConnection conn("K", "S");
    QCOMPARE(conn.endpoint().urlText("lattica", "k"), QString("http://127.0.0.1:9000/lattica/k"));

    user->setValue("storagePort_i", "junk");
    QCOMPARE(CloudEndpoint::configured().port, -1);
}

void TestCloudBasics::credentialBlockRoundTrip()
{
    QString error;
    const QByteArray block = CloudCredentials::seal("AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                                                    "api:key-0123456789abcdef0123456789abcdef", &error);
    QVERIFY2(!block.isEmpty(), qPrintable(error));
    QVERIFY(QRegularExpression("^[0-9a-f]{256}$").match(QString::fromLatin1(block)).hasMatch());

    CloudCredentials c;
    QCOMPARE(c.decipher(block), QString());
    QCOMPARE(c.storageKeyId, QByteArray("AKIAIOSFODNN7EXAMPLE"));
    QCOMPARE(c.storageSecret, QByteArray("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"));
    QCOMPARE(c.mailCredential, QByteArray("api:key-0123456789abcdef0123456789abcdef"));

    // the block is an ordinary security-file text: three comma-separated fields
    QByteArray plain;
    QVERIFY(decryptText(QByteArray::fromHex(block), &plain));
    QCOMPARE(plain.trimmed().split(',').size(), 3);

    QVERIFY(CloudCredentials::seal("a,b", "s", "m", &error).isEmpty());
    QVERIFY(CloudCredentials::seal(QByteArray(60, 'k'), QByteArray(60, 's'), "m", &error).isEmpty());
    QVERIFY(error.contains("do not fit"));
}

void TestCloudBasics::badCredentialBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("versionWarning");
    const QByteArray good = CloudCredentials::seal("K", "S", "api:M");
    QByteArray flipped = good;
    flipped[200] = flipped[200] == '0' ? '1' : '0';
    QByteArray otherVersion = good;
    otherVersion[1] = '4';
    QTest::newRow("empty") << QByteArray() << "Security file decrypt failure: 2" << false;
    QTest::newRow("not hex") << QByteArray("zz") + good.mid(2) << "Security file decrypt failure: 2" << false;
    QTest::newRow("odd length") << good.left(255) << "Security file decrypt failure: 2" << false;
    QTest::newRow("changed digit") << flipped << "Security file decrypt failure: 3" << false;
    QTest::newRow("other version") << otherVersion << "Security file decrypt failure: 2" << true;
}

void TestCloudBasics::badCredentialBlocks()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, message);
    QFETCH(bool, versionWarning);
    if (versionWarning)
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    CloudCredentials c;
    QCOMPARE(c.decipher(block), message);
    QVERIFY(c.storageKeyId.isEmpty() && c.storageSecret.isEmpty() && c.mailCredential.isEmpty());

    // no connection, so nothing can be attempted with it
    QString why;
    QAmazonConnection *conn = createCloudConnection(block, &why);
    QVERIFY(conn == nullptr);
    QCOMPARE(why, message);
}

void TestCloudBasics::configuredBlocks()
{
    appSettings *user = AppContext::userSettings();
    QCOMPARE(CloudCredentials::controllerBlock(), CloudCredentials::builtInBlock());
    QCOMPARE(CloudCredentials::settingsSyncBlock(), CloudCredentials::builtInBlock());

    const QByteArray a = CloudCredentials::seal("KA", "SA", "api:A");
    const QByteArray b = CloudCredentials::seal("KB", "SB", "api:B");
    user->setValue("credblock_s", QString::fromLatin1(a));
    user->setValue("allweddi", QString::fromLatin1(b));
    QCOMPARE(CloudCredentials::controllerBlock(), a);
    QCOMPARE(CloudCredentials::settingsSyncBlock(), b);

    QString why;
    CloudCredentials creds;
    std::unique_ptr<QAmazonConnection> conn(
        createCloudConnection(CloudCredentials::controllerBlock(), &why, &creds));
    QVERIFY(conn);
    QCOMPARE(why, QString());
    QCOMPARE(creds.mailCredential, QByteArray("api:A"));
    QCOMPARE(QUrlQuery(conn->createRequest({{"verb", "GET"}}).url()).queryItemValue("AWSAccessKeyId"),
             QString("KA"));
}

void TestCloudBasics::sealCredentialsCommand()
{
    const QString cli = QStringLiteral(LTA_BINARY_DIR "/src/lattica-cli");
    if (!QFileInfo::exists(cli))
        QFAIL("lattica-cli is not built");

    QProcess p;
    p.start(cli, {"seal-credentials", "AKIDCLI", "SECRETCLI", "api:MAILCLI"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    CloudCredentials c;
    QCOMPARE(c.decipher(p.readAllStandardOutput().trimmed()), QString());
    QCOMPARE(c.storageKeyId, QByteArray("AKIDCLI"));
    QCOMPARE(c.mailCredential, QByteArray("api:MAILCLI"));

    // from standard input, keeping secrets out of the process list
    p.start(cli, {"seal-credentials"});
    QVERIFY(p.waitForStarted());
    p.write("AKIDIN\nSECRETIN\napi:MAILIN\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray block = p.readAllStandardOutput().trimmed();
    QCOMPARE(block.size(), 256);
    QCOMPARE(c.decipher(block), QString());
    QCOMPARE(c.storageSecret, QByteArray("SECRETIN"));

    p.start(cli, {"seal-credentials", "only-one"});
    QVERIFY(p.waitForFinished(20000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestCloudBasics)
#include "tst_cloudbasics.moc"
