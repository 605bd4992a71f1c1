// The start with a server register chosen in the preferences: a server that is not
// there is said in words with Retry, the register settings and Exit, and the file in the
// data folder is never opened in its place.
#include "app/startupquestions.h"
#include "database/database.h"
#include "modalanswerer.h"
#include "testhome.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>

Q_DECLARE_METATYPE(StartupQuestions::Outcome)

namespace {

using Outcome = StartupQuestions::Outcome;

const QString unreachable = QStringLiteral("postgresql://zrclerk@127.0.0.1:1/school");
const QString failure = QStringLiteral("Ошибка");
// What the user answers: the text of a button of the server's message, or "file" for
// choosing the file on this computer in the register settings it opens.
const QString chooseFile = QStringLiteral("file");

bool clickText(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text) {
            button->click();
            return true;
        }
    return false;
}

QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        texts << button->text();
    texts.sort();
    return texts;
}

} // namespace

class TestServerStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unreachableServer_data();
    void unreachableServer();
    void unreadableAddressIsTold();

private:
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestServerStartup::init()
{
    Database::useDataFolderRegister();
    QFile::remove(Database::databasePath());
    Database::userSettings()->remove("Register");
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestServerStartup::cleanup()
{
    QVERIFY2(m_answerer->unexpected().isEmpty(), qPrintable(m_answerer->unexpected().join(" / ")));
    QVERIFY2(m_answerer->pending() == 0, qPrintable(m_answerer->seen().join(" / ")));
    m_answerer.reset();
    Database::useDataFolderRegister();
}

void TestServerStartup::unreachableServer_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("serverAfter"); // the register the next open would use

    QTest::newRow("exit") << QStringList{"Выход"} << Outcome::Left << true;
    QTest::newRow("retry, then exit")
            << QStringList{"Повторить", "Повторить", "Выход"} << Outcome::Left << true;
    QTest::newRow("the settings, back to the file on this computer")
            << QStringList{"Настройки реестра", chooseFile} << Outcome::NewChoice << false;
}

void TestServerStartup::unreachableServer()
{
    QFETCH(QStringList, answers);
    QFETCH(Outcome, outcome);
    QFETCH(bool, serverAfter);

    Database::userSettings()->setValue("Register/kind", "server");
    Database::userSettings()->setValue("Register/address", unreachable);
    const QString file = Database::databasePath();

    QStringList offered;
    for (const QString &answer : answers) {
        if (answer == chooseFile) {
            m_answerer->expect("Реестр", QString(), [](QWidget *dialog) {
                dialog->findChild<QRadioButton *>("radioButtonFile")->setChecked(true);
                clickText(dialog, "Сохранить");
            });
            continue;
        }
        m_answerer->expect(failure,
                           "Сервер реестра " + unreachable + " недоступен",
                           [answer, &offered](QWidget *box) {
                               offered = buttonTexts(box);
                               if (!clickText(box, answer))
                                   qobject_cast<QDialog *>(box)->reject();
                           });
    }

    QVERIFY(StartupQuestions::takeRegisterChoice());
    QVERIFY(Database::onServer());
    QCOMPARE(StartupQuestions::openRegister(), outcome);
    QCOMPARE(offered, (QStringList{"Выход", "Настройки реестра", "Повторить"}));
    // The file in the data folder was neither made nor opened.
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen());

    QVERIFY(StartupQuestions::takeRegisterChoice());
    QCOMPARE(Database::onServer(), serverAfter);
}

void TestServerStartup::unreadableAddressIsTold()
{
    Database::userSettings()->setValue("Register/kind", "server");
    Database::userSettings()->setValue("Register/address",
                                       "postgresql://zrclerk:secret@127.0.0.1:1/school");
    m_answerer->expectButton(
            failure, "Пароль в адресе сервера не принимается", QDialogButtonBox::Ok);
    QVERIFY(!StartupQuestions::takeRegisterChoice());
    QVERIFY(!QFileInfo::exists(Database::databasePath()));
}

ZR_TEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
