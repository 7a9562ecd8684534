/*
 * Checks two rules of the client's look under the Fusion style after MainApplication::applyLook:
 * every control in controls_data gets plainly lighter text when disabled, and changes plainly when
 * it takes keyboard focus. Each data row is a factory that builds one control. setStage puts it in
 * a shown, active window next to a line edit that holds the focus first, so the before and after
 * pictures differ only in the state under test. The helpers darkest and plainlyChanged turn
 * grabbed images into numbers, compared against a margin of 60 or the control's size. A disabled
 * menu entry is checked the same way, against an enabled one.
 */
#include "app/MainApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

using Make = std::function<QWidget *()>;

// The lightness of the darkest pixel: the text, on these light controls.
int darkest(const QImage &image)
{
    // Starts at the top of the lightness scale, so a fully white image gives 255.
    int found = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            found = qMin(found, QColor(image.pixel(x, y)).lightness());
    }
    return found;
}

// How many pixels of two pictures of one control differ plainly to the eye.
int plainlyChanged(const QImage &a, const QImage &b)
{
    int count = 0;
    // Only the overlapping area is compared, so pictures of different sizes are never read out of
    // range.
    for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
        for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
            const QColor p(a.pixel(x, y));
            const QColor q(b.pixel(x, y));
            // The largest of the three channel differences. Example: a pixel going from
            // (200,200,200) to (140,190,200) changes by 60 and is counted.
            const int change =
                qMax(qAbs(p.red() - q.red()), qMax(qAbs(p.green() - q.green()), qAbs(p.blue() - q.blue())));
            if (change >= 60)
                ++count;
        }
    }
    return count;
}

} // namespace

// Needed to carry a Make in a QTest data column.
Q_DECLARE_METATYPE(Make)

// The client's look, as its style and style sheet draw it: a disabled control looks so, a
// focused one shows a frame that is plainly seen.
class TestWindowLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controls_data();
    // The same controls serve both data-driven tests.
    void disabledLooksDisabled_data() { controls_data(); }
    void disabledLooksDisabled();
    void focusIsPlainlySeen_data() { controls_data(); }
    void focusIsPlainlySeen();
    void disabledMenuEntryLooksDisabled();

private:
    // The control in a window with something else to hold the focus.
    struct Stage
    {
        // The layout reparents the control and the other field into window, so they are destroyed
        // with the Stage.
        QWidget window;
        QWidget *control = nullptr;
        QLineEdit *other = nullptr;
    };
    void setStage(Stage &stage, const Make &make);
};

void TestWindowLook::initTestCase()
{
    // As the application sets itself up.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The same look the application applies to itself.
    MainApplication::applyLook(qApp);
}

void TestWindowLook::cleanupTestCase()
{
    // Clears the style sheet that applyLook put on the application object.
    qApp->setStyleSheet(QString());
}

void TestWindowLook::controls_data()
{
    QTest::addColumn<Make>("make");
    QTest::newRow("push button") << Make([] {
        auto *button = new QPushButton(QStringLiteral("Connect"));
        button->setProperty("flat", false);
        return button;
    });
    QTest::newRow("tool button") << Make([] {
        auto *button = new QToolButton;
        button->setText(QStringLiteral("Clear"));
        return button;
    });
    QTest::newRow("line edit") << Make([] { return new QLineEdit(QStringLiteral("Backup")); });
    QTest::newRow("check box") << Make([] { return new QCheckBox(QStringLiteral("Enabled")); });
    QTest::newRow("radio button") << Make([] { return new QRadioButton(QStringLiteral("Local socket")); });
    QTest::newRow("combo box") << Make([] {
        auto *box = new QComboBox;
        box->addItem(QStringLiteral("Countdown"));
        return box;
    });
    QTest::newRow("spin box") << Make([] {
        auto *box = new QSpinBox;
        box->setValue(42);
        return box;
    });
    QTest::newRow("time field") << Make([] { return new QTimeEdit(QTime(22, 0)); });
    QTest::newRow("list") << Make([] {
        auto *tree = new QTreeWidget;
        new QTreeWidgetItem(tree, {QStringLiteral("Run program")});
        return tree;
    });
    QTest::newRow("group box") << Make([] {
        auto *group = new QGroupBox(QStringLiteral("Start"));
        group->setCheckable(true);
        group->setMinimumHeight(40);
        return group;
    });
    QTest::newRow("tabs") << Make([] {
        auto *tabs = new QTabBar;
        tabs->addTab(QStringLiteral("Weekly"));
        tabs->addTab(QStringLiteral("One time"));
        return tabs;
    });
}

void TestWindowLook::setStage(Stage &stage, const Make &make)
{
    auto *layout = new QVBoxLayout(&stage.window);
    stage.control = make();
    stage.other = new QLineEdit(QStringLiteral("other"));
    layout->addWidget(stage.control);
    layout->addWidget(stage.other);
    stage.window.show();
    stage.window.activateWindow();
    // Focus only goes to widgets of an active window. A failing QVERIFY here only returns from
    // setStage, so callers check currentTestFailed.
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    // The other field takes the focus first, so the control's first picture is unfocused.
    stage.other->setFocus();
    QTRY_VERIFY(stage.other->hasFocus());
}

void TestWindowLook::disabledLooksDisabled()
{
    QFETCH(Make, make);
    Stage stage;
    setStage(stage, make);
    if (QTest::currentTestFailed())
        return;
    const int enabled = darkest(stage.control->grab().toImage());
    stage.control->setEnabled(false);
    const int disabled = darkest(stage.control->grab().toImage());
    // Disabled text must be at least 60 lightness steps lighter than enabled text.
    QVERIFY2(disabled >= enabled + 60, qPrintable(QStringLiteral("%1 -> %2").arg(enabled).arg(disabled)));
}

void TestWindowLook::focusIsPlainlySeen()
{
    QFETCH(Make, make);
    Stage stage;
    setStage(stage, make);
    if (QTest::currentTestFailed())
        return;
    // Moved with the keyboard, as a user without a mouse does; the focus is not given by
    // Tab itself, which would select the text of the fields.
    stage.window.setAttribute(Qt::WA_KeyboardFocusChange);
    // Of tabs, the current one shows the focus.
    QRect area = stage.control->rect();
    if (const auto *tabs = qobject_cast<QTabBar *>(stage.control))
        area = tabs->tabRect(tabs->currentIndex());
    // Grabs just the chosen area, the whole control or the current tab.
    const QImage before = stage.control->grab(area).toImage();
    stage.control->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(stage.control->hasFocus());
    const QImage after = stage.control->grab(area).toImage();
    // At least as many pixels as half a frame around it.
    const int changed = plainlyChanged(before, after);
    // Example: for a control of 100 by 30 pixels, at least 130 pixels must change.
    QVERIFY2(changed >= area.width() + area.height(), qPrintable(QString::number(changed)));
}

void TestWindowLook::disabledMenuEntryLooksDisabled()
{
    QMenu menu;
    QMenu other;
    menu.addAction(QStringLiteral("Run now"))->setEnabled(false);
    other.addAction(QStringLiteral("Run now"));
    // Both menus pop up at the same point and must be exposed before they can be grabbed.
    for (QMenu *shown : {&menu, &other}) {
        shown->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
    }
    const int disabled = darkest(menu.grab().toImage());
    const int enabled = darkest(other.grab().toImage());
    // The same margin as for controls: the disabled entry's darkest pixel must be 60 lighter.
    QVERIFY2(disabled >= enabled + 60, qPrintable(QStringLiteral("%1 -> %2").arg(enabled).arg(disabled)));
}

QTEST_MAIN(TestWindowLook)
#include "TestWindowLook.moc"
