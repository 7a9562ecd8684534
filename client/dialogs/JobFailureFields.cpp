/*
 * Edits what a job does when one of its uses fails: a notify check box, a program path and that
 * program's arguments, kept in the job's main fields under the three keys below. The constructor
 * builds the grid, sets the texts and ends in the new-job state from clear(). load() copies a
 * JobData into the widgets, and write() copies them back. write() writes only the keys the user's
 * choices need, so a loaded job left untouched keeps its fields as they were.
 */
#include "dialogs/JobFailureFields.h"

#include "desktop/ControlText.h"
#include "dialogs/DialogParts.h"
#include "items/JobData.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// load() and write() both go through these keys, so a different spelling here would read and write
// other fields of the job document.
const QString NotifyKey = QStringLiteral("NotifyOnFailure");
const QString ProgramKey = QStringLiteral("OnFailure");
const QString ArgumentsKey = QStringLiteral("OnFailureArgs");

} // namespace

JobFailureFields::JobFailureFields(QWidget *parent) : QWidget(parent)
{
    m_notify = new QCheckBox(this);
    m_notify->setObjectName(QStringLiteral("checkBoxNotifyOnFailure"));
    m_programLabel = new QLabel(this);
    m_program = new QLineEdit(this);
    m_program->setObjectName(QStringLiteral("lineEditOnFailure"));
    m_program->setValidator(DialogParts::printableValidator(m_program));
    // With the field as the label's buddy, the label's mnemonic moves focus to the field once
    // retranslate() gives the label its text.
    m_programLabel->setBuddy(m_program);
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("toolButtonBrowseOnFailure"));
    m_browse->setText(QStringLiteral("\u2026"));
    m_argumentsLabel = new QLabel(this);
    m_arguments = new QLineEdit(this);
    m_arguments->setObjectName(QStringLiteral("lineEditOnFailureArgs"));
    m_arguments->setValidator(DialogParts::printableValidator(m_arguments));
    m_argumentsLabel->setBuddy(m_arguments);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The check box spans all three columns. Only column 1 stretches, so the line edits take the
    // spare width and the browse button stays narrow.
    layout->addWidget(m_notify, 0, 0, 1, 3);
    layout->addWidget(m_programLabel, 1, 0);
    layout->addWidget(m_program, 1, 1);
    layout->addWidget(m_browse, 1, 2);
    layout->addWidget(m_argumentsLabel, 2, 0);
    layout->addWidget(m_arguments, 2, 1);
    layout->setColumnStretch(1, 1);
    connect(m_browse, &QToolButton::clicked, this, &JobFailureFields::browse);
    retranslate();
    clear();
}

void JobFailureFields::clear()
{
    m_notify->setChecked(true);
    m_program->clear();
    m_arguments->clear();
}

void JobFailureFields::load(const JobData &job)
{
    m_notify->setChecked(job.notifiesOnFailure());
    m_program->setText(job.main().value(ProgramKey).toString());
    m_arguments->setText(job.main().value(ArgumentsKey).toString());
}

void JobFailureFields::write(JobData &job) const
{
    // Missing is on: a job the user never changed here keeps the document it had.
    if (!m_notify->isChecked() || job.main().contains(NotifyKey))
        job.setMainValue(NotifyKey, m_notify->isChecked());
    // The program is stored trimmed, so " /usr/bin/x " becomes "/usr/bin/x", and a field of only
    // spaces removes the key.
    const QString program = m_program->text().trimmed();
    if (program.isEmpty())
        job.removeMainValue(ProgramKey);
    else
        job.setMainValue(ProgramKey, program);
    // The arguments are only tested trimmed. Any non-blank text is stored as typed with its spaces
    // kept, unlike the program.
    if (m_arguments->text().trimmed().isEmpty())
        job.removeMainValue(ArgumentsKey);
    else
        job.setMainValue(ArgumentsKey, m_arguments->text());
}

void JobFailureFields::browse()
{
    // The file dialog opens at the path already in the field. Cancelling gives an empty path,
    // which leaves the field as it was.
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose the program"), m_program->text());
    if (!path.isEmpty())
        m_program->setText(path);
}

void JobFailureFields::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Every text and description is set here rather than in the constructor, so changeEvent can redo
// them all in a new language.
void JobFailureFields::retranslate()
{
    m_notify->setText(tr("Notify me when it fails"));
    ControlText::describe(m_notify, tr("Notify me when it fails"),
                          tr("Show a desktop notification while connected when a use of this job fails."));
    m_programLabel->setText(tr("On failure, run:"));
    ControlText::describe(m_program, tr("Program to run on failure"),
                          tr("Run by the service, as the job's account, when a use of one of the job's tasks "
                             "fails; optional."));
    m_program->setPlaceholderText(tr("Optional"));
    ControlText::describe(m_browse, tr("Choose the program to run on failure"));
    m_argumentsLabel->setText(tr("Arguments:"));
    ControlText::describe(m_arguments, tr("Arguments of the program to run on failure"),
                          tr("Written as for a Run Program task."));
    m_arguments->setPlaceholderText(tr("Optional"));
}
