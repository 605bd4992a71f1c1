// The register on a PostgreSQL server of the test's own: moved there from a file, the
// headless commands giving there what they give on the file, backups of it restoring
// anywhere, and each way the server can refuse told in words.
#include "app/servernotice.h"
#include "classlist.h"
#include "database/database.h"
#include "database/registeraddress.h"
#include "database/registerwatcher.h"
#include "documents/documenteditdialog.h"
#include "documents/documentstable.h"
#include "documents/documentstore.h"
#include "postgresserver.h"
#include "printing/defaulttemplates.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

const QString password = QStringLiteral("secret");

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run zrps(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(ZRPS_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every row of the register's tables as "table: column=value; ...", columns by name and
// rows sorted, so that two engines compare whatever order each keeps; `skip` leaves out
// columns that differ by nature (the moment of a change).
QStringList rowsOf(const QSqlDatabase &db, const QStringList &skip = {})
{
    QStringList all;
    for (const QString &table :
         {"Variables", "PsDocuments", "PsDocumentDetails", "PrintJournal", "PsDocumentHistory"}) {
        QSqlQuery query(db);
        if (!query.exec("SELECT * FROM " + table))
            return {"unreadable " + table + ": " + query.lastError().text()};
        while (query.next()) {
            const QSqlRecord record = query.record();
            QStringList values;
            for (int i = 0; i < record.count(); ++i) {
                const QString column = record.fieldName(i).toLower();
                if (skip.contains(column))
                    continue;
                values << column + "="
                                  + (record.isNull(i) ? QString("NULL")
                                                      : record.value(i).toString());
            }
            values.sort();
            all << table + ": " + values.join("; ");
        }
    }
    all.sort();
    return all;
}

// A connection of the test's own to a register, closed with the object.
class Look
{
public:
    explicit Look(const QString &where)
    {
        static int made = 0;
        m_name = QString("look-%1").arg(++made);
        RegisterAddress address;
        QString error;
        RegisterAddress::parse(where, &address, &error);
        QSqlDatabase db
                = QSqlDatabase::addDatabase(address.isServer() ? "QPSQL" : "QSQLITE", m_name);
        if (address.isServer()) {
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setDatabaseName(address.database);
            db.setUserName(address.user);
        } else {
            db.setDatabaseName(address.file);
        }
        db.open();
    }
    ~Look() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QStringList rows(const QStringList &skip = {}) const { return rowsOf(db(), skip); }

private:
    QString m_name;
};

} // namespace

class TestServerRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void transferKeepsEveryRow();
    void sameResultsOnBothEngines_data();
    void sameResultsOnBothEngines();
    void backupRestoresAnywhere_data();
    void backupRestoresAnywhere();
    void otherWorkstationsChangesShown_data();
    void otherWorkstationsChangesShown();
    void openDialogToldOfChangesElsewhere_data();
    void openDialogToldOfChangesElsewhere();
    void serverStoppedAndBack();
    void refusalsAreTold_data();
    void refusalsAreTold();
    void clerkCannotChangeTables_data();
    void clerkCannotChangeTables();

private:
    QString writeTable(const QString &name, const QString &text);
    QString server() const { return m_server.address("zrclerk", "school"); }

    PostgresServer m_server;
    QTemporaryDir m_dir;
    QString m_file;
};

QString TestServerRegister::writeTable(const QString &name, const QString &text)
{
    QFile file(m_dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return file.fileName();
}

void TestServerRegister::initTestCase()
{
    const QString failure = m_server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QString error;
    QVERIFY2(m_server.makeRegisterDatabase("school", "zrowner", "zrclerk", password, &error),
             qPrintable(error));
    QVERIFY2(m_server.makeRegisterDatabase("fresh", "zrowner2", "zrclerk2", password, &error),
             qPrintable(error));
    QVERIFY2(m_server.sql("postgres",
                          "CREATE ROLE zrnobody LOGIN PASSWORD 'secret';"
                          "CREATE ROLE zrwrongpw LOGIN PASSWORD 'other';",
                          &error),
             qPrintable(error));
    m_server.addPassword("zrnobody", password);
    m_server.addPassword("zrwrongpw", password);

    // A file register of a class: made as the program makes one, filled by an import,
    // with organisation data and a print journal row.
    DefaultTemplates::install();
    m_file = m_dir.filePath("school.db");
    Database::chooseRegister(RegisterAddress::ofFile(m_file));
    QVERIFY(Database::open().ok());
    QVERIFY(Database::setVariable("Data/OrgName_1", "МБОУ «Школа № 1»"));
    QSqlQuery journal;
    QVERIFY(journal.exec("INSERT INTO PrintJournal (psId, fio, form, number, printedAt, printer, "
                         "pages, outcome) VALUES (1, 'Иванов', 304, '0001', "
                         "'2026-06-01 10:00:00', 'PDF', 1, 'printed')"));
    Database::destroy();
    const Run import
            = zrps({"--import",
                    writeTable("class.csv",
                               "ФИО;Дата рождения;Номер свидетельства;Регистрационный номер;"
                               "Дата выдачи;Русский язык;Математика\n"
                               "Ёлкина Анна Петровна;01.09.2014;0001;15;30.05.2026;5;4\n"
                               "Орлов Олег Олегович;02.10.2014;0002;16;30.05.2026;4;зачёт\n"
                               "Яковлева Дарья;03.11.2014;0003;17;30.05.2026;3;5\n"),
                    "--register",
                    m_file});
    QVERIFY2(import.status == 0, qPrintable(import.err));
}

void TestServerRegister::cleanupTestCase()
{
    Database::useDataFolderRegister();
    m_server.stop();
}

void TestServerRegister::transferKeepsEveryRow()
{
    const QByteArray fileBefore = bytesOf(m_file);
    const QStringList fileRows = Look(m_file).rows();
    QCOMPARE(fileRows.filter("PsDocuments:").size(), 3);
    QCOMPARE(fileRows.filter("PsDocumentDetails:").size(), 6);

    const Run moved = zrps(
            {"--transfer-register", m_server.address("zrowner", "school"), "--register", m_file});
    QVERIFY2(moved.status == 0, qPrintable(moved.err));
    QVERIFY2(moved.out.contains("PsDocuments: 3"), qPrintable(moved.out));
    QCOMPARE(Look(server()).rows(), fileRows);
    QCOMPARE(bytesOf(m_file), fileBefore);

    // A second move would mix two registers: refused, the server left as it is.
    const Run again = zrps(
            {"--transfer-register", m_server.address("zrowner", "school"), "--register", m_file});
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.contains("только в пустую"), qPrintable(again.err));
    QCOMPARE(Look(server()).rows(), fileRows);
}

void TestServerRegister::sameResultsOnBothEngines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output"); // a file the command writes, empty: its stdout
    QTest::addColumn<QString>("shows");  // what the result holds on both

    const QString book = m_dir.filePath("book.csv");
    QTest::newRow("import of a class")
            << QStringList{"--import",
                           writeTable("more.csv",
                                      "ФИО;Дата рождения;Литературное чтение\n"
                                      "Алексеев Борис;04.04.2014;5\n")}
            << QString() << "создан 1 документ";
    QTest::newRow("check before printing")
            << QStringList{"--check", "--form", "304", "--doc", "1,2,3,4"} << QString()
            << "4\terror\tНомер свидетельства";
    QTest::newRow("register book")
            << QStringList{"--register-book", book, "--from", "2026-01-01", "--to", "2026-12-31"}
            << book << "16;Орлов Олег Олегович";
    QTest::newRow("history of a document moved with the register")
            << QStringList{"--history", "1"} << QString() << "Загружен из таблицы";
    const QString pdf = m_dir.filePath("appendix.pdf");
    QTest::newRow("appendix exported to PDF")
            << QStringList{"--export-pdf", pdf, "--form", "304", "--doc", "2"} << pdf
            << "Математика";
    QTest::newRow("import of a class larger than one statement takes")
            << QStringList{"--import",
                           writeTable("large.csv",
                                      QString::fromUtf8(ClassList::csv(ClassList::rows(250, 4))))}
            << QString() << "создано 250 документов";
}

void TestServerRegister::sameResultsOnBothEngines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, shows);

    QStringList results;
    QStringList registers;
    for (const QString &where : {m_file, server()}) {
        const Run run = zrps(arguments + QStringList{"--register", where});
        QVERIFY2(run.status >= 0, qPrintable(run.err));
        const QString written = output.isEmpty()          ? run.out
                                : output.endsWith(".pdf") ? pdfText(output)
                                                          : QString::fromUtf8(bytesOf(output));
        results << QString::number(run.status) + "\n" + run.err + "\n" + written;
        if (!output.isEmpty())
            QFile::remove(output);
        // The moment and the author of a change are each engine's own; the snapshot carries
        // the moment too.
        registers
                << Look(where).rows({"editdate", "changedat", "changedby", "snapshot"}).join("\n");
    }
    QVERIFY2(results.at(0).contains(shows), qPrintable(results.at(0)));
    QCOMPARE(results.at(1), results.at(0));
    QCOMPARE(registers.at(1), registers.at(0));
}

void TestServerRegister::backupRestoresAnywhere_data()
{
    QTest::addColumn<bool>("ontoServer");
    QTest::newRow("into a new file register") << false;
    QTest::newRow("over the server register") << true;
}

void TestServerRegister::backupRestoresAnywhere()
{
    QFETCH(bool, ontoServer);
    const QString backup = m_dir.filePath(QString("backup-%1.db").arg(ontoServer));
    const Run saved = zrps({"--backup", backup, "--register", server()});
    QVERIFY2(saved.status == 0, qPrintable(saved.err));
    const QStringList serverRows = Look(server()).rows();
    QCOMPARE(Look(backup).rows(), serverRows);

    RegisterAddress target = RegisterAddress::ofFile(m_dir.filePath("restored.db"));
    if (ontoServer) {
        RegisterAddress::parse(server(), &target, nullptr);
        QSqlQuery(Look(server()).db()).exec("DELETE FROM PsDocumentDetails WHERE psId = 2");
        QVERIFY(Look(server()).rows() != serverRows);
    }
    Database::chooseRegister(target);
    QVERIFY(Database::open().ok());
    QString error;
    QString kept;
    QVERIFY2(Database::restore(backup, &error, &kept), qPrintable(error));
    Database::useDataFolderRegister();
    QCOMPARE(Look(target.toString()).rows(), serverRows);
}

void TestServerRegister::otherWorkstationsChangesShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("shown"); // a name the table then lists
    QTest::addColumn<bool>("listed");
    QTest::newRow("a name changed")
            << "UPDATE PsDocuments SET fio1 = 'Ёлкина-Смирнова' WHERE psId = 1"
            << "Ёлкина-Смирнова Анна Петровна" << true;
    QTest::newRow("a document added") << "INSERT INTO PsDocuments (fio1, fio2, fio3, isTemplate) "
                                         "VALUES ('Новикова', 'Вера', 'Ильинична', 0)"
                                      << "Новикова Вера Ильинична" << true;
    QTest::newRow("a document moved to the bin")
            << "UPDATE PsDocuments SET deletedAt = '2026-12-10 10:00:00' WHERE psId = 2"
            << "Орлов Олег Олегович" << false;
}

void TestServerRegister::otherWorkstationsChangesShown()
{
    QFETCH(QString, change);
    QFETCH(QString, shown);
    QFETCH(bool, listed);
    RegisterAddress here;
    RegisterAddress::parse(server(), &here, nullptr);
    Database::chooseRegister(here);
    QVERIFY(Database::open().ok());
    {
        DocumentsTable table;
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.selectDocuments({3});
        const auto names = [&table] {
            QStringList all;
            for (int row = 0; row < table.model()->rowCount(); ++row)
                all << table.model()->index(row, 1).data().toString().simplified();
            return all;
        };
        QCOMPARE(names().contains(shown), !listed);

        // The other workstation: a connection of its own to the same register.
        Look other(server());
        QVERIFY(QSqlQuery(other.db()).exec(change));
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(shown) == listed, 1000);
        const QList<int> selected = table.actedOnIds();
        QCOMPARE(selected, QList<int>{3});
    }
    Database::useDataFolderRegister();
}

void TestServerRegister::openDialogToldOfChangesElsewhere_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::newRow("saved on another workstation")
            << "UPDATE PsDocuments SET fio2 = 'Анастасия', version = version + 1 WHERE psId = 1"
            << "изменён на другом рабочем месте";
    QTest::newRow("moved into the bin there")
            << "UPDATE PsDocuments SET deletedAt = '2026-12-10 11:00:00', version = version + 1 "
               "WHERE psId = 1"
            << "удалён на другом рабочем месте";
}

void TestServerRegister::openDialogToldOfChangesElsewhere()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    RegisterAddress here;
    RegisterAddress::parse(server(), &here, nullptr);
    Database::chooseRegister(here);
    QVERIFY(Database::open().ok());
    RegisterWatcher::instance()->watch();
    {
        auto *dialog = new DocumentEditDialog;
        dialog->loadDocument(1);
        dialog->show();
        auto *label = dialog->findChild<QLabel *>("labelChangedElsewhere");
        QVERIFY(label && label->isHidden());
        Look other(server());
        QVERIFY(QSqlQuery(other.db()).exec(change));
        QTRY_VERIFY_WITH_TIMEOUT(!label->isHidden(), 1000);
        QVERIFY2(label->text().contains(told), qPrintable(label->text()));
        delete dialog;
    }
    Database::useDataFolderRegister();
}

void TestServerRegister::serverStoppedAndBack()
{
    RegisterAddress here;
    RegisterAddress::parse(server(), &here, nullptr);
    Database::chooseRegister(here);
    QVERIFY(Database::open().ok());
    ServerNotice notice;
    RegisterWatcher::instance()->watch();
    DocumentRecord pupil;
    pupil.fio1 = "Стопкина";

    m_server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isHidden(), 10000);
    QVERIFY2(notice.notice().contains("Нет связи с сервером реестра"), qPrintable(notice.notice()));
    QCOMPARE(DocumentStore().insert(pupil, false), -1);

    const QString started = m_server.restart();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QTRY_VERIFY_WITH_TIMEOUT(notice.isHidden(), 10000);
    // Saved again once the server is back: one row, nothing of the failed attempt.
    QVERIFY(DocumentStore().insert(pupil, false) > 0);
    Look other(server());
    QSqlQuery count(other.db());
    QVERIFY(count.exec("SELECT COUNT(*) FROM PsDocuments WHERE fio1 = 'Стопкина'") && count.next());
    QCOMPARE(count.value(0).toInt(), 1);
    Database::useDataFolderRegister();
}

void TestServerRegister::refusalsAreTold_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("told");

    QTest::newRow("no server on the port")
            << QString("postgresql://zrclerk@127.0.0.1:1/school") << "недоступен";
    QTest::newRow("wrong password") << m_server.address("zrwrongpw", "school") << "~/.pgpass";
    QTest::newRow("role without rights")
            << m_server.address("zrnobody", "school") << "не допускает";
    QTest::newRow("database without the register, clerk cannot make it")
            << m_server.address("zrclerk2", "fresh") << "права";
    QTest::newRow("no such database") << m_server.address("zrclerk", "nowhere") << "не найден";
    QTest::newRow("password in the address")
            << QString("postgresql://zrclerk:secret@127.0.0.1:%1/school").arg(m_server.port())
            << "Пароль в адресе сервера не принимается";
}

void TestServerRegister::refusalsAreTold()
{
    QFETCH(QString, where);
    QFETCH(QString, told);
    const Run run = zrps({"--check", "--form", "304", "--doc", "1", "--register", where});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(told), qPrintable(run.err));
    QVERIFY2(!run.err.contains(password), qPrintable(run.err));
}

void TestServerRegister::clerkCannotChangeTables_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("write a row") << "UPDATE PsDocuments SET comment = 'x' WHERE psId = 1" << true;
    QTest::newRow("drop a table") << "DROP TABLE PsDocumentDetails" << false;
    QTest::newRow("alter a table") << "ALTER TABLE PsDocuments ADD COLUMN extra TEXT" << false;
    QTest::newRow("make a table") << "CREATE TABLE Other (id INTEGER)" << false;
}

void TestServerRegister::clerkCannotChangeTables()
{
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    Look clerk(server());
    QSqlQuery query(clerk.db());
    QCOMPARE(query.exec(statement), allowed);
}

ZR_TEST_MAIN(TestServerRegister)
#include "tst_serverregister.moc"
