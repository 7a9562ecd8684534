/*
 * Builds the unsaved-changes question as a QMessageBox with a destructive Discard button and a
 * Keep editing button. ask() shows it modally and reads the answer from the clicked button's
 * object name.
 */
#include "mainwindow/DiscardBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

QMessageBox *DiscardBox::make(QWidget *parent, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Question, tr("Job editor"), text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("discardChangesBox"));
    QPushButton *discard = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("buttonDiscard"));
    discard->setToolTip(tr("Throw away the changes"));
    discard->setAccessibleName(tr("Discard"));
    QPushButton *keep = box->addButton(tr("Keep editing"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("buttonKeepEditing"));
    keep->setToolTip(tr("Go back to the job and keep the changes"));
    keep->setAccessibleName(tr("Keep editing"));
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    return box;
}

bool DiscardBox::ask(QWidget *parent, const QString &text)
{
    // make() leaves ownership with the caller, so unique_ptr deletes the box when ask returns.
    const std::unique_ptr<QMessageBox> box(make(parent, text));
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    // A null clickedButton, or any button other than Discard, counts as keeping the changes.
    return clicked && clicked->objectName() == QLatin1String("buttonDiscard");
}
