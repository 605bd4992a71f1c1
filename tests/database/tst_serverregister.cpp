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
#include "modalanswerer.h"
#include "postgresserver.h"
#include "printing/defaulttemplates.h"
#include "printing/engine.h"
#include "printing/printjournal.h"
#include "printing/printjournalwindow.h"
#include "printing/reportlist.h"
#include "settings/organisationdata.h"
#include "testhome.h"

#include "ZrReport/abstractfield.h"
#include "ZrReport/reportpage.h"
#include "ZrReport/reportwindow.h"
#include "ZrReport/templatehistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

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

// The templates a register keeps, as "form=checksum of its bytes", sorted.
QStringList templatesOf(const QSqlDatabase &db)
{
    QStringList all;
    QSqlQuery query(db);
    if (!query.exec("SELECT reportId, content FROM ReportTemplates"))
        return {"unreadable: " + query.lastError().text()};
    while (query.next())
        all << query.value(0).toString() + "="
                        + QCryptographicHash::hash(query.value(1).toByteArray(),
                                                   QCryptographicHash::Sha256)
                                  .toHex();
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
    QStringList templates() const { return templatesOf(db()); }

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
    void transferCopiesTemplates_data();
    void transferCopiesTemplates();
    void templateSharedByWorkstations_data();
    void templateSharedByWorkstations();
    void templateNotInRegister_data();
    void templateNotInRegister();
    void olderRegisterGetsTemplatesTable_data();
    void olderRegisterGetsTemplatesTable();
    void sameResultsOnBothEngines_data();
    void sameResultsOnBothEngines();
    void backupRestoresAnywhere_data();
    void backupRestoresAnywhere();
    void otherWorkstationsChangesShown_data();
    void otherWorkstationsChangesShown();
    void openDialogToldOfChangesElsewhere_data();
    void openDialogToldOfChangesElsewhere();
    void journalWindowShowsOtherWorkstationsPrints();
    void serverStoppedAndBack();
    void refusalsAreTold_data();
    void refusalsAreTold();
    void clerkCannotChangeTables_data();
    void clerkCannotChangeTables();
    void historyOfOrganisationAndBlanks_data();
    void historyOfOrganisationAndBlanks();

private:
    QString writeTable(const QString &name, const QString &text);
    QByteArray serverTemplate(const QString &id) const;
    // Works as the workstation whose data folder is `dataFolder`, on the server register.
    void workAt(const QString &dataFolder);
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

QByteArray TestServerRegister::serverTemplate(const QString &id) const
{
    const Look look(server());
    QSqlQuery query(look.db());
    query.prepare("SELECT content FROM ReportTemplates WHERE reportId = ?");
    query.addBindValue(id);
    return query.exec() && query.next() ? query.value(0).toByteArray() : QByteArray();
}

void TestServerRegister::workAt(const QString &dataFolder)
{
    Database::userSettings()->setValue("ZrPs/dataPath", dataFolder);
    Database::userSettings()->sync();
    RegisterAddress address;
    RegisterAddress::parse(server(), &address, nullptr);
    Database::chooseRegister(address);
    QVERIFY(Database::open().ok());
    QCOMPARE(Database::dataPath(), QFileInfo(dataFolder).absoluteFilePath());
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
    ReportList::init();
    DefaultTemplates::install();
    // One template of this workstation's own, unlike the shipped one.
    QFile own(Engine::templatePath(ReportList::Id253));
    QVERIFY(own.open(QIODevice::Append));
    own.write("\n\n");
    own.close();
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
    QVERIFY2(moved.out.contains("ReportTemplates: 4"), qPrintable(moved.out));
    QCOMPARE(Look(server()).rows(), fileRows);
    QCOMPARE(bytesOf(m_file), fileBefore);

    // A second move would mix two registers: refused, the server left as it is.
    const Run again = zrps(
            {"--transfer-register", m_server.address("zrowner", "school"), "--register", m_file});
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.contains("только в пустую"), qPrintable(again.err));
    QCOMPARE(Look(server()).rows(), fileRows);
}

void TestServerRegister::transferCopiesTemplates_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("a template changed on this workstation") << int(ReportList::Id253);
    QTest::newRow("a shipped template") << int(ReportList::Id254);
    QTest::newRow("the appendix") << int(ReportList::Id3382);
}

void TestServerRegister::transferCopiesTemplates()
{
    QFETCH(int, form);
    const QByteArray file = bytesOf(Engine::templatePath(form));
    QVERIFY(!file.isEmpty());
    QCOMPARE(serverTemplate(ReportList::entry(form)->id), file);
}

void TestServerRegister::templateSharedByWorkstations_data()
{
    QTest::addColumn<QString>("refusal"); // run on the server before the save
    QTest::addColumn<QString>("undo");
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved in the designer on one, read for printing on another")
            << QString() << QString() << true;
    QTest::newRow("the server refuses the save: the old template stays everywhere")
            << "REVOKE UPDATE ON reporttemplates FROM zrclerk"
            << "GRANT UPDATE ON reporttemplates TO zrclerk" << false;
}

void TestServerRegister::templateSharedByWorkstations()
{
    QFETCH(QString, refusal);
    QFETCH(QString, undo);
    QFETCH(bool, saved);
    const int form = ReportList::Id254;
    const QString id = ReportList::entry(form)->id;
    QTemporaryDir first;
    QTemporaryDir second;
    const auto backHome = qScopeGuard([] {
        Database::userSettings()->remove("ZrPs/dataPath");
        Database::userSettings()->sync();
        Database::useDataFolderRegister();
    });
    workAt(first.path());
    const QByteArray before = serverTemplate(id);
    QVERIFY(!before.isEmpty());
    QString error;
    if (!refusal.isEmpty())
        QVERIFY2(m_server.sql("school", refusal, &error), qPrintable(error));

    Engine engine;
    engine.onGuiEdit(form);
    QPointer<ReportWindow> window = ReportWindow::instance();
    QVERIFY(window);
    // Application-modal in the program; a modal window would be taken for a dialog here.
    window->setWindowModality(Qt::NonModal);
    // The designer takes the template for saved a millisecond after opening: a timer
    // started later runs after it.
    QEventLoop opened;
    QTimer::singleShot(1, &opened, &QEventLoop::quit);
    opened.exec();
    QVERIFY(!window->isEdited());
    AbstractField *field = window->reportPage()->fields.first();
    const double wasAt = field->x;
    field->x += 7;
    QVERIFY(window->history()->record());
    ModalAnswerer answerer;
    if (!saved)
        answerer.expectButton("Ошибка", "Не удалось сохранить шаблон", QDialogButtonBox::Ok);
    QCOMPARE(window->on_actionSave_triggered(), saved);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(window->isEdited(), !saved);
    const QByteArray written = window->reportPage()->toTemplateBytes();
    window->history()->stack()->setClean();
    window->close();
    QTRY_VERIFY(!window);
    if (!undo.isEmpty())
        QVERIFY2(m_server.sql("school", undo, &error), qPrintable(error));
    const QByteArray stored = serverTemplate(id);
    QCOMPARE(stored, saved ? written : before);

    workAt(second.path());
    ReportPage page;
    QVERIFY2(Engine::loadTemplate(form, &page, &error), qPrintable(error));
    QCOMPARE(page.fields.first()->x, saved ? wasAt + 7 : wasAt);
    QCOMPARE(bytesOf(Engine::templatePath(form)), stored);
}

void TestServerRegister::templateNotInRegister_data()
{
    QTest::addColumn<QString>("prepare"); // run on the server first
    QTest::addColumn<QString>("undo");
    QTest::addColumn<bool>("readsShipped");
    QTest::newRow("no row for the form: the shipped template, the file left alone")
            << "CREATE TABLE away AS SELECT * FROM reporttemplates WHERE reportid = 'id3339';"
               "DELETE FROM reporttemplates WHERE reportid = 'id3339'"
            << "INSERT INTO reporttemplates SELECT * FROM away; DROP TABLE away" << true;
    QTest::newRow("a register its owner has not upgraded: the workstation's own file")
            << "ALTER TABLE reporttemplates RENAME TO away"
            << "ALTER TABLE away RENAME TO reporttemplates" << false;
}

void TestServerRegister::templateNotInRegister()
{
    QFETCH(QString, prepare);
    QFETCH(QString, undo);
    QFETCH(bool, readsShipped);
    const int form = ReportList::Id3339;
    ReportPage shipped;
    QVERIFY(shipped.loadFromFile(DefaultTemplates::resourcePath("id3339")));
    ReportPage own;
    QVERIFY(own.loadFromFile(DefaultTemplates::resourcePath("id3339")));
    own.fields.first()->x += 5;
    QTemporaryDir workstation;
    QVERIFY(QDir().mkpath(workstation.filePath("reports")));
    const QString ownFile = workstation.filePath("reports/id3339.zrrpt");
    QFile file(ownFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(own.toTemplateBytes());
    file.close();
    const QByteArray ownBytes = bytesOf(ownFile);
    QString error;
    QVERIFY2(m_server.sql("school", prepare, &error), qPrintable(error));
    const auto restore = qScopeGuard([&] {
        m_server.sql("school", undo);
        Database::userSettings()->remove("ZrPs/dataPath");
        Database::userSettings()->sync();
        Database::useDataFolderRegister();
    });

    workAt(workstation.path());
    ReportPage page;
    QVERIFY2(Engine::loadTemplate(form, &page, &error), qPrintable(error));
    QCOMPARE(page.fields.first()->x, (readsShipped ? shipped : own).fields.first()->x);
    QCOMPARE(bytesOf(ownFile), ownBytes);
}

void TestServerRegister::olderRegisterGetsTemplatesTable_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("a file register") << false;
    QTest::newRow("a server register opened by the database's owner") << true;
}

void TestServerRegister::olderRegisterGetsTemplatesTable()
{
    QFETCH(bool, onServer);
    const QString where
            = onServer ? m_server.address("zrowner", "school") : m_dir.filePath("older.db");
    RegisterAddress address;
    QVERIFY(RegisterAddress::parse(where, &address, nullptr));
    QString error;
    if (onServer) {
        QVERIFY2(m_server.sql("school", "ALTER TABLE reporttemplates RENAME TO away", &error),
                 qPrintable(error));
    } else {
        Database::chooseRegister(address);
        QVERIFY(Database::open().ok());
        Database::destroy();
        QVERIFY(QSqlQuery(Look(where).db()).exec("DROP TABLE ReportTemplates"));
    }
    const auto restore = qScopeGuard([&] {
        Database::useDataFolderRegister();
        if (onServer)
            m_server.sql("school",
                         "DROP TABLE reporttemplates; "
                         "ALTER TABLE away RENAME TO reporttemplates");
    });
    QVERIFY(!Look(where).db().tables().contains("reporttemplates", Qt::CaseInsensitive));

    Database::chooseRegister(address);
    QVERIFY(Database::open().ok());
    QCOMPARE(Look(where).templates(), QStringList());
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
    QTest::addColumn<QString>("backupChange"); // run on the backup file; none: as made
    QTest::newRow("into a new file register") << false << QString();
    QTest::newRow("over the server register") << true << QString();
    QTest::newRow("a backup made before templates were kept, over the server register")
            << true << "DROP TABLE ReportTemplates";
    QTest::newRow("a backup without templates (a file register's), over the server register")
            << true << "DELETE FROM ReportTemplates";
}

void TestServerRegister::backupRestoresAnywhere()
{
    QFETCH(bool, ontoServer);
    QFETCH(QString, backupChange);
    const bool templatesInBackup = backupChange.isEmpty();
    const QString backup = m_dir.filePath(QString("backup-%1.db").arg(QTest::currentDataTag()));
    const Run saved = zrps({"--backup", backup, "--register", server()});
    QVERIFY2(saved.status == 0, qPrintable(saved.err));
    const QStringList serverRows = Look(server()).rows();
    QCOMPARE(Look(backup).rows(), serverRows);
    const QStringList serverTemplates = Look(server()).templates();
    QCOMPARE(serverTemplates.size(), 4);
    QCOMPARE(Look(backup).templates(), serverTemplates);
    if (!templatesInBackup)
        QVERIFY(QSqlQuery(Look(backup).db()).exec(backupChange));

    RegisterAddress target = RegisterAddress::ofFile(m_dir.filePath("restored.db"));
    QStringList templatesBefore;
    const QByteArray shipped = serverTemplate("id3339");
    const auto putBack = qScopeGuard([&] {
        const Look look(server());
        QSqlQuery back(look.db());
        back.prepare("UPDATE ReportTemplates SET content = ? WHERE reportId = 'id3339'");
        back.addBindValue(shipped);
        back.exec();
    });
    if (ontoServer) {
        RegisterAddress::parse(server(), &target, nullptr);
        const Look look(server());
        QSqlQuery(look.db()).exec("DELETE FROM PsDocumentDetails WHERE psId = 2");
        QVERIFY(Look(server()).rows() != serverRows);
        QSqlQuery changed(look.db());
        changed.prepare("UPDATE ReportTemplates SET content = ? WHERE reportId = 'id3339'");
        changed.addBindValue(QByteArray("{}"));
        QVERIFY(changed.exec());
        templatesBefore = Look(server()).templates();
        QVERIFY(templatesBefore != serverTemplates);
    }
    Database::chooseRegister(target);
    QVERIFY(Database::open().ok());
    QString error;
    QString kept;
    QVERIFY2(Database::restore(backup, &error, &kept), qPrintable(error));
    Database::useDataFolderRegister();
    QCOMPARE(Look(target.toString()).rows(), serverRows);
    QCOMPARE(Look(target.toString()).templates(),
             templatesInBackup ? serverTemplates : templatesBefore);
}

void TestServerRegister::otherWorkstationsChangesShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("shown"); // a name the table then lists
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("wholeRead"); // the table reads the whole register anew
    QTest::newRow("a name changed")
            << "UPDATE PsDocuments SET fio1 = 'Ёлкина-Смирнова' WHERE psId = 1"
            << "Ёлкина-Смирнова Анна Петровна" << true << false;
    QTest::newRow("a document added") << "INSERT INTO PsDocuments (fio1, fio2, fio3, isTemplate) "
                                         "VALUES ('Новикова', 'Вера', 'Ильинична', 0)"
                                      << "Новикова Вера Ильинична" << true << true;
    QTest::newRow("a document moved to the bin")
            << "UPDATE PsDocuments SET deletedAt = '2026-12-10 10:00:00' WHERE psId = 2"
            << "Орлов Олег Олегович" << false << true;
}

void TestServerRegister::otherWorkstationsChangesShown()
{
    QFETCH(QString, change);
    QFETCH(QString, shown);
    QFETCH(bool, listed);
    QFETCH(bool, wholeRead);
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
        QSignalSpy reads(table.model(), &QAbstractItemModel::modelReset);

        // The other workstation: a connection of its own to the same register.
        Look other(server());
        QVERIFY(QSqlQuery(other.db()).exec(change));
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(shown) == listed, 1000);
        QCOMPARE(!reads.isEmpty(), wholeRead);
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

void TestServerRegister::journalWindowShowsOtherWorkstationsPrints()
{
    RegisterAddress here;
    RegisterAddress::parse(server(), &here, nullptr);
    Database::chooseRegister(here);
    QVERIFY(Database::open().ok());
    RegisterWatcher::instance()->watch();
    {
        PrintJournalWindow window;
        window.show();
        // Activated, it reads the journal anew by itself: that is over before the print.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *table = window.findChild<QTableWidget *>("tableWidgetEntries");
        const int before = table->rowCount();
        int column = 0;
        while (column < table->columnCount()
               && table->horizontalHeaderItem(column)->text() != "Рабочее место")
            ++column;
        QVERIFY(column < table->columnCount());

        Look other(server());
        QVERIFY(QSqlQuery(other.db())
                        .exec("INSERT INTO PrintJournal (psId, fio, form, number, printedAt, "
                              "printer, pages, "
                              "outcome, workstation) VALUES (1, 'Ёлкина Анна', 253, '000777', "
                              "'2026-12-10 12:00:00', 'Кабинет 2', 2, 'printed', 'КАБИНЕТ-2')"));
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), before + 1, 1000);
        QCOMPARE(table->item(0, column)->text(), QString("КАБИНЕТ-2"));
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

void TestServerRegister::historyOfOrganisationAndBlanks_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestServerRegister::historyOfOrganisationAndBlanks()
{
    QFETCH(bool, onServer);
    const QString where = onServer ? server() : m_file;
    RegisterAddress address;
    RegisterAddress::parse(where, &address, nullptr);
    Database::chooseRegister(address);
    QVERIFY(Database::open().ok());
    OrganisationData::Values values;
    QVERIFY(OrganisationData::read(&values));
    values["Data/City"] = "Тверь";
    QVERIFY(OrganisationData::save(values));
    QSqlQuery journal("SELECT journalId FROM PrintJournal WHERE number = '0001'");
    QVERIFY(journal.next());
    bool written = false;
    QVERIFY(PrintJournal::markSpoiled(journal.value(0).toInt(), "Замятие бумаги", &written));
    QVERIFY(written);
    Database::useDataFolderRegister();

    const Run organisation = zrps({"--history", "0", "--register", where});
    QCOMPARE(organisation.status, 0);
    QVERIFY2(organisation.out.endsWith("\t«Город»: — → Тверь\n"), qPrintable(organisation.out));
    const Run document = zrps({"--history", "1", "--register", where});
    QCOMPARE(document.status, 0);
    QVERIFY2(document.out.endsWith("\tБланк отмечен испорченным в журнале печати (напечатан "
                                   "01.06.2026 10:00, номер 0001; причина: Замятие бумаги)\n"),
             qPrintable(document.out));
}

ZR_TEST_MAIN(TestServerRegister)
#include "tst_serverregister.moc"
