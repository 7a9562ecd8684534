/*
 * Opens each trigger or task dialog that has a time field and sets that field to 21:15:30. It then
 * gives the focus to the mode combo box, clicks into the field's line edit at a chosen cursor
 * position and types. Tab ends the typing, and the field's time is compared with the row's
 * expected value.
 */
#include "DialogValues.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <memory>

// Clicking into a time field of the trigger and task dialogs and typing a time sets what
// was typed, in the section that was clicked, or the hours when the click is past the text.
class TestTimeFields : public QObject
{
    Q_OBJECT

private slots:
    void typingAfterAClick_data();
    void typingAfterAClick();
};

void TestTimeFields::typingAfterAClick_data()
{
    QTest::addColumn<bool>("task");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("clickAt"); // a cursor position in "HH:mm:ss"; -1: the middle of the field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("expected");

    const QTime start(21, 15, 30);
    QTest::newRow("set time, middle") << false << "ScheduleTime"
                                      << "timeEditSetTime" << -1 << "22" << QTime(22, 15, 30);
    QTest::newRow("set time, in the hours") << false << "ScheduleTime"
                                            << "timeEditSetTime" << 1 << "22" << QTime(22, 15, 30);
    // Position 2 is right after the hours, before the colon, and still sets the hours; position 4
    // lies between the two digits of the minutes.
    QTest::newRow("set time, after the hours") << false << "ScheduleTime"
                                               << "timeEditSetTime" << 2 << "07" << QTime(7, 15, 30);
    QTest::newRow("set time, in the minutes") << false << "ScheduleTime"
                                              << "timeEditSetTime" << 4 << "45" << QTime(21, 45, 30);
    // A single digit followed by Tab sets the hour to 9.
    QTest::newRow("set time, one digit") << false << "ScheduleTime"
                                         << "timeEditSetTime" << -1 << "9" << QTime(9, 15, 30);
    QTest::newRow("start") << false << "Countdown"
                           << "timeEditStart" << -1 << "22" << QTime(22, 15, 30);
    QTest::newRow("expire") << false << "Countdown"
                            << "timeEditExpire" << 0 << "22" << QTime(22, 15, 30);
    QTest::newRow("wake up") << true << "WakeUp"
                             << "timeEditWakeUp" << -1 << "22" << QTime(22, 15, 30);
    QTest::newRow("task start") << true << "RunProgram"
                                << "timeEditStart" << -1 << "22" << QTime(22, 15, 30);
}

void TestTimeFields::typingAfterAClick()
{
    QFETCH(bool, task);
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(int, clickAt);
    QFETCH(QString, typed);
    QFETCH(QTime, expected);

    const std::unique_ptr<QDialog> dialog = dialogOfKind(task, kind);
    auto *mode = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxMode"));
    QVERIFY(mode);
    QVERIFY(mode->currentIndex() >= 0);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    auto *edit = dialog->findChild<QTimeEdit *>(field);
    QVERIFY(edit);
    // Children of an unchecked checkable group box are disabled, so the box is checked first.
    if (auto *group = qobject_cast<QGroupBox *>(edit->parentWidget()); group && group->isCheckable())
        group->setChecked(true);
    QVERIFY(edit->isVisible() && edit->isEnabled());
    edit->setTime(QTime(21, 15, 30));
    // The focus comes from elsewhere, as it does when the user clicks into the field.
    mode->setFocus();
    QTRY_VERIFY(mode->hasFocus());

    auto *line = edit->findChild<QLineEdit *>();
    QVERIFY(line);
    QPoint where = line->rect().center();
    if (clickAt >= 0) {
        line->setCursorPosition(clickAt);
        where = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        line->setCursorPosition(0);
    }
    // With clickAt at -1, the click lands in the centre of the line edit.
    QTest::mouseClick(line, Qt::LeftButton, {}, where);
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, typed);
    // Tab leaves the field, so the typed value is taken before the time is read.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->time(), expected);
}

QTEST_MAIN(TestTimeFields)
#include "TestTimeFields.moc"
