// What comes in from outside is taken up to its budget and no further: a
// storage reply, an archive as downloaded and as it inflates, a file from the
// supplier's FTP server, an order file opened from disk. Each budget is made
// small here, the input just past it, against the real loopback servers
// (npm s3rver, Debian's pyftpdlib).
#include "cloud/cloudcomms.h"
#include "cloud/downloadbudget.h"
#include "cloud/filetransfer.h"
#include "cloudfixture.h"
#include "orders/vexaorder.h"
#include "suppliertestservers.h"
#include "testzip.h"

#include <QRandomGenerator>

namespace {
const QString kAcc = "acc@example.com";
constexpr qint64 KiB = 1024;

QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

class TestBudgets : public QObject
{
    Q_OBJECT
    S3TestServer m_s3;
    FtpTestServer m_ftp;
    std::unique_ptr<QTemporaryDir> m_data;
    CloudFixture::Store m_store;

    void put(const QString &key, const QByteArray &body) { QVERIFY2(m_store.put(key, body).isEmpty(), qPrintable(key)); }

private slots:
    void initTestCase()
    {
        TestEnv::initApp();
        QVERIFY2(m_s3.start({"lattica"}), qPrintable(m_s3.error()));
        QVERIFY2(m_ftp.start("writer", "pw", "reader", "readpw"), qPrintable(m_ftp.error()));
        m_store.open(m_s3);
    }

    void init()
    {
        for (int kind = 0; kind < DownloadBudget::KindCount; ++kind)
            DownloadBudget::setLimit(DownloadBudget::Kind(kind), 0);
        m_data.reset(CloudFixture::freshDevice(m_s3));
        CloudFixture::setUser({{"regem_s", kAcc}, {"userID_s", "JS"}});
    }

    // a storage object read whole: cut past the reply budget, and the local
    // file it was to replace stays as it was
    void storageReplyPastBudget_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the budget") << int(64 * KiB) << true;
        QTest::newRow("one byte past") << int(64 * KiB + 1) << false;
        QTest::newRow("far past") << int(4096 * KiB) << false;
    }
    void storageReplyPastBudget()
    {
        QFETCH(int, size);
        QFETCH(bool, taken);
        DownloadBudget::setLimit(DownloadBudget::Reply, 64 * KiB);
        const QByteArray body = noise(size);
        put(kAcc + "/st/big.ini", body);
        const QString local = AppContext::dataFolder + "/un/big.ini";
        QDir().mkpath(AppContext::dataFolder + "/un");
        QVERIFY(TestEnv::writeFile(local, "old"));
        CloudComms comms(nullptr);
        const int result = comms.downloadToFile(local, kAcc + "/st/big.ini");
        QCOMPARE(result == 0, taken);
        QCOMPARE(TestEnv::readFile(local), taken ? body : QByteArray("old"));
        if (!taken)
            QVERIFY2(comms.lastMessage().contains("more data than expected"), qPrintable(comms.lastMessage()));
        // the same budget holds for whatever is read whole from the store
        QNetworkReply *reply = m_store.conn->getFile("lattica", (kAcc + "/st/big.ini").toUtf8());
        QCOMPARE(QAmazonConnection::isOverBudget(reply), !taken);
        QVERIFY(reply->bytesAvailable() <= 64 * KiB);
    }

    // the configuration archive: refused before anything is inflated when an
    // entry or the whole would inflate past its budget; nothing is left in
    // the data folder, the old configuration stays in use
    void archivePastBudget_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<bool>("taken");
        const QByteArray values = "[General]\ncrncy=EUR\n";
        QTest::newRow("within") << TestZip::make({{"values.cfg", values}, {"a.csv", QByteArray(512 * KiB, '0')}}) << true;
        QTest::newRow("an entry inflates past its budget")
            << TestZip::make({{"values.cfg", values}, {"zero.csv", QByteArray(1024 * KiB + 1, '\0')}}) << false;
        QList<QPair<QString, QByteArray>> many{{"values.cfg", values}};
        for (int i = 0; i < 5; ++i)
            many.append({QString("p%1.csv").arg(i), QByteArray(900 * KiB, '\0')});
        QTest::newRow("all entries inflate past the archive's budget") << TestZip::make(many) << false;
        QTest::newRow("the download is past the archive's budget")
            << TestZip::make({{"values.cfg", values}, {"noise.bin", noise(4200 * KiB)}}, true) << false;
    }
    void archivePastBudget()
    {
        QFETCH(QByteArray, zip);
        QFETCH(bool, taken);
        DownloadBudget::setLimit(DownloadBudget::ArchiveEntry, 1024 * KiB);
        DownloadBudget::setLimit(DownloadBudget::Archive, 4096 * KiB);
        QVERIFY(TestEnv::writeFile(AppContext::cfgFolder + "/values.cfg", "[General]\ncrncy=old\n"));
        put(kAcc + "/VexaCfg.zip", zip);
        CloudComms comms(nullptr);
        QCOMPARE(comms.checkForData("VexaCfg"), taken ? 1 : -1);
        QCOMPARE(TestEnv::readFile(AppContext::cfgFolder + "/values.cfg"),
                 taken ? QByteArray("[General]\ncrncy=EUR\n") : QByteArray("[General]\ncrncy=old\n"));
        QStringList expected{"VexaCfg"};
        QCOMPARE(QStringList(entriesOf(AppContext::dataFolder).filter("VexaCfg")), expected);
        if (!taken)
            QVERIFY2(comms.lastMessage().startsWith("Refused data from the cloud") || comms.lastMessage().contains("more data than expected"),
                     qPrintable(comms.lastMessage()));
    }

    // a file from the supplier's server that does not end (or is merely
    // huge) is cut at the transfer budget
    void supplierFilePastBudget()
    {
        DownloadBudget::setLimit(DownloadBudget::Transfer, 1024 * KiB);
        QDir(m_ftp.root()).mkpath("Addresses");
        QFile huge(m_ftp.root() + "/Addresses/C123456.txt");
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(256) * 1024 * KiB)); // sparse: no disk used
        huge.close();
        FileTransfer t;
        QSignalSpy done(&t, &FileTransfer::finished);
        QElapsedTimer clock;
        clock.start();
        t.append(QUrl(QString("ftp://reader:readpw@127.0.0.1:%1/Addresses/C123456.txt").arg(m_ftp.port())), FileTransfer::Get);
        QVERIFY(done.wait(60000));
        QVERIFY2(t.error().startsWith("Transfer refused: the file is larger than"), qPrintable(t.error()));
        QVERIFY(t.data().isEmpty());
        QFile::remove(huge.fileName());

        // just within the budget it arrives whole
        QVERIFY(TestEnv::writeFile(m_ftp.root() + "/Addresses/C123457.txt", QByteArray(1024 * KiB, 'a')));
        t.append(QUrl(QString("ftp://reader:readpw@127.0.0.1:%1/Addresses/C123457.txt").arg(m_ftp.port())), FileTransfer::Get);
        QVERIFY(done.wait(60000));
        QCOMPARE(t.error(), QString());
        QCOMPARE(t.data().size(), int(1024 * KiB));
    }

    // an order file opened by double-click past the import budget is refused
    // before it is read or copied anywhere
    void importPastBudget()
    {
        DownloadBudget::setLimit(DownloadBudget::Import, 512 * KiB);
        QTemporaryDir elsewhere;
        const QByteArray head = "{\"orderID\":\"BIG-1\",\"custAddr\":\"Mr Big\",\"items\":[],\"pad\":\"";
        VexaOrder order;
        QSignalSpy opened(&order, &VexaOrder::openOrder);
        for (const qint64 size : {512 * KiB, 512 * KiB + 1}) {
            const QString path = elsewhere.path() + QString("/BIG-%1.json").arg(size);
            QVERIFY(TestEnv::writeFile(path, head + QByteArray(int(size) - head.size() - 2, 'x') + "\"}"));
            opened.clear();
            QCOMPARE(QFileInfo(path).size(), size);
            order.incomingOrderFile(path);
            const bool within = size <= 512 * KiB;
            QCOMPARE(QFileInfo::exists(AppContext::ordersFolder + "BIG-1"), within);
            QCOMPARE(opened.size(), int(within));
            QFile::remove(AppContext::ordersFolder + "BIG-1");
        }
    }
};

QTEST_GUILESS_MAIN(TestBudgets)
#include "tst_budgets.moc"
