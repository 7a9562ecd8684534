/*
 * Frames every item editor: the constructor lays out the header, kind box, stacked pages,
 * use-period box, notes, and Apply and Cancel, then a subclass adds its pages and calls
 * finishSetup. After that, a kind change runs indexChanged, which shows the matching page and
 * calls the subclass's kindChanged. Every edit runs updateState, which refreshes the field
 * problems, the notes, Apply's state and the subclass's preview. setMap loads a stored map into
 * the current page and the use-period box, and map rebuilds a map from the loaded one plus the
 * controls; tryApply accepts only when no check reports a problem.
 */
#include "dialogs/ItemDialog.h"

#include "desktop/ControlText.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FieldProblems.h"
#include "dialogs/SectionClick.h"
#include "dialogs/UsePeriodBox.h"
#include "dialogs/UsesSpinBox.h"
#include "items/ItemFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

// m_ready stays false until finishSetup, so signals fired while the controls are being built do
// nothing.
ItemDialog::ItemDialog(const Shape &shape, QWidget *parent) : QDialog(parent), m_kinds(shape.kinds)
{
    setObjectName(shape.objectName);
    setWindowTitle(shape.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_problems = new FieldProblems(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::header(shape.title, shape.picture, shape.help, this));
    auto *row = new QHBoxLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("comboBoxMode"));
    m_mode->setIconSize(QSize(24, 24));
    for (const TypeEntry &entry : std::as_const(m_kinds))
        m_mode->addItem(TypeInfo::icon(entry.icon), entry.name, entry.key);
    ControlText::describe(m_mode, shape.kindName);
    m_enabled = new QCheckBox(tr("Enabled"), this);
    m_enabled->setObjectName(QStringLiteral("checkBoxEnabled"));
    m_enabled->setChecked(true);
    ControlText::describe(m_enabled, tr("Enabled"));
    row->addWidget(m_mode, 1);
    row->addWidget(m_enabled);
    layout->addLayout(row);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_pages, 1);

    m_usePeriod = new UsePeriodBox(shape.maximumUses, shape.startKey, shape.reUsePause, this);
    // The use-period box registers its own checks with the same list, so its problems also hold
    // back Apply.
    m_usePeriod->addChecks(m_problems);
    layout->addWidget(m_usePeriod);

    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("labelNotes"));
    m_notes->setWordWrap(true);
    layout->addWidget(m_notes);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("pushButtonSubmit"));
    m_apply->setDefault(true);
    ControlText::describe(m_apply, tr("Apply"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
    ControlText::describe(m_cancel, tr("Cancel"));
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, &ItemDialog::tryApply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ItemDialog::addPage(QWidget *page)
{
    m_pages->addWidget(page);
}

void ItemDialog::finishSetup()
{
    // Every change may change what Apply takes and what the previews say.
    const auto changed = [this] { updateState(); };
    for (QWidget *child : findChildren<QWidget *>()) {
        // The kind box is left out because indexChanged handles it. Line edits inside spin boxes
        // are left out so that one spin-box edit does not run updateState twice.
        if (auto *box = qobject_cast<QSpinBox *>(child))
            connect(box, &QSpinBox::valueChanged, this, changed);
        else if (auto *combo = qobject_cast<QComboBox *>(child); combo && combo != m_mode)
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
        else if (auto *button = qobject_cast<QAbstractButton *>(child); button && button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, changed);
        else if (auto *edit = qobject_cast<QDateTimeEdit *>(child)) {
            connect(edit, &QDateTimeEdit::dateTimeChanged, this, changed);
            SectionClick::install(edit);
        } else if (auto *line = qobject_cast<QLineEdit *>(child);
                   line && !qobject_cast<QAbstractSpinBox *>(line->parent()))
            connect(line, &QLineEdit::textChanged, this, changed);
        else if (auto *tabs = qobject_cast<QTabWidget *>(child))
            connect(tabs, &QTabWidget::currentChanged, this, changed);
    }
    // The style sheet sets a group's title in from the frame's edge, which the group's own
    // least width does not count: a narrow group would cut its title.
    for (QGroupBox *group : findChildren<QGroupBox *>()) {
        group->ensurePolished();
        // A title 100 pixels wide asks for at least 132; a checkable group adds the indicator's
        // width and 4 more.
        int title = group->fontMetrics().horizontalAdvance(group->title()) + 32;
        if (group->isCheckable())
            title += style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        // Never narrows a group that already asks for more width.
        group->setMinimumWidth(qMax(group->minimumWidth(), title));
    }
    connect(m_usePeriod, &UsePeriodBox::changed, this, changed);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &ItemDialog::indexChanged);
    // Only from here on may indexChanged and updateState run; the next call shows the first kind's
    // page and sets its defaults.
    m_ready = true;
    indexChanged(m_mode->currentIndex());
    // At least 560 pixels wide, or wider if the contents ask for more.
    resize(sizeHint().expandedTo(QSize(560, 0)));
    // The dialog opens on its first choice, the kind; the help icon before it in the tab
    // order is one Shift+Tab away.
    m_mode->setFocus();
}

QString ItemDialog::currentKind() const
{
    return m_mode->currentData().toString();
}

QString ItemDialog::pageOf(const QString &kind) const
{
    // Returns an empty name for a kind that is not among the dialog's kinds.
    for (const TypeEntry &entry : m_kinds) {
        if (entry.key == kind)
            return entry.pageName();
    }
    return {};
}

bool ItemDialog::isItemEnabled() const
{
    return m_enabled->isChecked();
}

int ItemDialog::defaultUses() const
{
    return UsesSpinBox::Unlimited;
}

void ItemDialog::applyDefaultUses()
{
    // Only a new item takes the default; a loaded item keeps its stored use count.
    if (isNew())
        m_usePeriod->setDefaultUses(defaultUses());
}

void ItemDialog::indexChanged(int)
{
    if (!m_ready)
        return;
    const QString kind = currentKind();
    // Each page's object name must equal the name pageOf gives for its kind, or the stack keeps
    // showing the previous page.
    if (auto *page = m_pages->findChild<QWidget *>(pageOf(kind), Qt::FindDirectChildrenOnly))
        m_pages->setCurrentWidget(page);
    // kindChanged runs before applyDefaultUses, so a subclass's defaultUses sees the state that
    // kindChanged left.
    kindChanged(kind);
    applyDefaultUses();
    updateState();
}

bool ItemDialog::setMap(const QVariantMap &map)
{
    // The stored Type must equal a kind key exactly, case included; otherwise setMap returns false
    // and changes nothing in the dialog.
    const int index = m_mode->findData(ItemFields::text(map, QStringLiteral("Type")), Qt::UserRole,
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    m_isLoaded = true;
    // Set before the kind changes, because the index change runs updateState, and a preview built
    // from map() then starts from this map.
    m_loaded = map;
    m_loadNotes.clear();
    // When the index changes this runs indexChanged, so the subclass's kindChanged runs before
    // loadPage fills the page.
    m_mode->setCurrentIndex(index);
    const QString kind = currentKind();
    loadPage(kind, pageOf(kind), map, m_loadNotes);
    m_usePeriod->load(map, m_loadNotes);
    // The service switched it off when its last use ran; the user did not. Apply gives the
    // count back (the uses left are written as the uses set), so it is shown switched on.
    const bool usedUp = ItemFields::isUsedUp(map);
    m_enabled->setChecked(usedUp || ItemFields::truth(map, QStringLiteral("Enabled")));
    if (usedUp) {
        const int uses = ItemFields::integer(map, QStringLiteral("NumUsesSet"));
        // With NumUsesSet at 0 or missing, qMax passes 1, so the plural form reads as one use.
        m_loadNotes << tr("Used up: it has run its last use. Apply gives it its %n use(s) back and switches it on.",
                          nullptr, qMax(uses, 1));
    }
    // What was loaded is what the user last chose: its problems show at once.
    m_problems->revealAll();
    updateState();
    return true;
}

QVariantMap ItemDialog::map() const
{
    // Starting from the loaded map keeps the keys this dialog does not edit. Every page key is
    // removed first, so only the current kind's fields come back.
    QVariantMap map = m_loaded;
    for (const QString &key : pageKeys())
        map.remove(key);
    const QString kind = currentKind();
    map.insert(QStringLiteral("Type"), kind);
    // With no kind selected, only Type is added.
    if (kind.isEmpty())
        return map;
    writePage(kind, pageOf(kind), map);
    map.insert(QStringLiteral("Enabled"), m_enabled->isChecked());
    m_usePeriod->write(map);
    return map;
}

QString ItemDialog::problem() const
{
    return m_problems->first();
}

QString ItemDialog::notes() const
{
    return (m_loadNotes + pageNotes()).join(QLatin1Char('\n'));
}

void ItemDialog::updateState()
{
    if (!m_ready)
        return;
    m_problems->refresh();
    // Only problems already shown hold back Apply; problems not yet revealed are caught in
    // tryApply.
    const bool held = m_problems->anyShown();
    m_apply->setEnabled(!held);
    const QString applyText = tr("Apply");
    m_apply->setToolTip(held ? applyText + QLatin1Char('\n') + tr("Correct the marked fields first.") : applyText);
    m_apply->setAccessibleDescription(held ? tr("Correct the marked fields first.") : QString());
    const QString notes = this->notes();
    m_notes->setText(notes);
    m_notes->setVisible(!notes.isEmpty());
    refresh();
}

void ItemDialog::tryApply()
{
    // problem() runs every check, whether revealed or not.
    if (!problem().isEmpty()) {
        // Untouched fields are checked too now, and the first wrong one gets the caret.
        m_problems->revealAll();
        updateState();
        m_problems->focusFirst();
        return;
    }
    accept();
}
